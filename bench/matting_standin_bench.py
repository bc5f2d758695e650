#!/usr/bin/env python3
"""Quality and speed of the segmenting matting stand-in
(tests/fixtures/servers/segmenting.py).

Quality: composites with a known truth mask are made from the demo pictures
(tools/demo-pictures.sh): the horse silhouette is the truth, filled with a
colour photograph and placed over a background (grass, brick or gravel tinted
in a colour, or one plain colour), at two scales. The stand-in's segmentation
runs on each with "cutobj" "0" and "1"; alpha of 128 and above counts as
subject. Prints the IoU per composite and the mean.

Speed: a 4000 x 3000 JPEG made from the astronaut by ImageMagick goes as a
signed request to the segmenting stand-in and to the ellipse stand-in
(matting.py, ImageMagick) started side by side; prints the median of three
replies of each and their ratio, against at most 1.5.

  bench/matting_standin_bench.py BUILD_DIR
"""

import http.client
import os
import statistics
import subprocess
import sys
import time

import cv2
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
FIXTURES = os.path.join(REPO, "tests", "fixtures")
sys.path.insert(0, FIXTURES)
sys.path.insert(0, os.path.join(FIXTURES, "servers"))
import matting  # noqa: E402
import segmenting  # noqa: E402
sys.path.insert(0, HERE)
from verdicts import missed  # noqa: E402

CANVAS = (640, 512)  # width, height of every composite
SCALES = (1.0, 0.6)
FILLS_AND_BACKGROUNDS = [
    ("coffee", "grass", (60, 160, 60)),
    ("chelsea", "brick", (70, 90, 200)),
    ("astronaut", "gravel", (200, 150, 80)),
    ("coffee", "plain", (170, 200, 220)),
]
SPEED_ROUNDS = 3
SPEED_LIMIT = 1.5


def load(folder, name):
    picture = cv2.imread(os.path.join(folder, name + ".png"), cv2.IMREAD_COLOR)
    if picture is None:
        raise SystemExit("cannot read %s.png in %s" % (name, folder))
    return picture


def background(folder, name, tint):
    """The canvas-sized background: a grey texture tinted in `tint` (BGR), or
    the plain colour."""
    width, height = CANVAS
    if name == "plain":
        return np.full((height, width, 3), tint, np.uint8)
    grey = cv2.imread(os.path.join(folder, name + ".png"), cv2.IMREAD_GRAYSCALE)
    grey = cv2.resize(grey, (width, height), interpolation=cv2.INTER_LINEAR).astype(np.float32) / 255.0
    return np.clip(grey[:, :, None] * np.array(tint, np.float32) * 1.6, 0, 255).astype(np.uint8)


def composite(folder, fill, back, tint, scale):
    """(picture, truth) of one composite: the horse filled with `fill`,
    centred over the background at `scale` of its own size."""
    width, height = CANVAS
    horse = cv2.imread(os.path.join(folder, "horse.png"), cv2.IMREAD_GRAYSCALE)
    size = (round(horse.shape[1] * scale), round(horse.shape[0] * scale))
    silhouette = cv2.resize((horse < 128).astype(np.uint8), size, interpolation=cv2.INTER_NEAREST)
    photo = load(folder, fill)
    if fill == "astronaut":
        photo = photo[280:512, 20:360]  # the suit, no face
    photo = cv2.resize(photo, size, interpolation=cv2.INTER_AREA)
    picture = background(folder, back, tint)
    truth = np.zeros((height, width), np.uint8)
    left, top = (width - size[0]) // 2, (height - size[1]) // 2
    area = (slice(top, top + size[1]), slice(left, left + size[0]))
    picture[area][silhouette == 1] = photo[silhouette == 1]
    truth[area] = silhouette
    return picture, truth


def iou(alpha, truth):
    subject = alpha >= 128
    return float(np.sum(subject & (truth == 1)) / max(1, np.sum(subject | (truth == 1))))


def quality(folder, save_to):
    print("IoU of the segmenting stand-in (alpha >= 128 counts as subject)")
    print("%-34s %10s %10s" % ("composite", "cutobj 0", "cutobj 1"))
    scores = {"0": [], "1": []}
    for fill, back, tint in FILLS_AND_BACKGROUNDS:
        for scale in SCALES:
            picture, truth = composite(folder, fill, back, tint, scale)
            name = "%s on %s, %.0f%%" % (fill, back, scale * 100)
            row = []
            for cutobj in ("0", "1"):
                ok, data = cv2.imencode(".png", picture)
                reply = cv2.imdecode(np.frombuffer(segmenting.segment(data.tobytes(), cutobj, "1"), np.uint8),
                                     cv2.IMREAD_UNCHANGED)
                scores[cutobj].append(iou(reply[:, :, 3], truth))
                row.append(scores[cutobj][-1])
                if cutobj == "1":
                    cv2.imwrite(os.path.join(save_to, "%s-%s-%d.png" % (fill, back, scale * 100)), reply)
            print("%-34s %10.3f %10.3f" % (name, row[0], row[1]))
    print("%-34s %10.3f %10.3f" % ("mean (%d composites)" % len(scores["0"]),
                                  statistics.mean(scores["0"]), statistics.mean(scores["1"])))


def start(name, state):
    control = [sys.executable, os.path.join(FIXTURES, "fixturectl.py")]
    subprocess.run(control + ["start", name, "--state-dir", state, "--lifetime", "900"], check=True)
    with open(os.path.join(state, name + ".port")) as f:
        return int(f.read())


def stop(name, state):
    subprocess.run([sys.executable, os.path.join(FIXTURES, "fixturectl.py"), "stop", name, "--state-dir", state],
                   check=False)


def timed_request(port, body):
    start_time = time.perf_counter()
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=300)
    connection.request("POST", "/snipvera/cutout.py", body,
                       {"Content-Type'": "'application/x-www-form-urlencoded"})
    reply = connection.getresponse().read()
    seconds = time.perf_counter() - start_time
    connection.close()
    if not reply.startswith(b'{"result": true'):
        raise SystemExit("stand-in on port %d failed: %s" % (port, reply[:200]))
    return seconds


def speed(folder, work):
    jpeg = os.path.join(work, "astronaut-4000x3000.jpg")
    if not os.path.exists(jpeg):
        subprocess.run(["convert", os.path.join(folder, "astronaut.png"), "-resize", "4000x3000!",
                        "-quality", "90", jpeg], check=True)
    with open(jpeg, "rb") as f:
        image = f.read()
    state = os.path.join(work, "servers")
    ports = {name: start(name, state) for name in ("segmenting", "matting")}
    times = {"segmenting": [], "matting": []}
    try:
        for _ in range(SPEED_ROUNDS):
            for name, port in ports.items():
                times[name].append(timed_request(port, matting.request_body(image, cutobj="0", alphamatting="1")))
    finally:
        for name in ports:
            stop(name, state)
    ours, anchor = statistics.median(times["segmenting"]), statistics.median(times["matting"])
    ratio = ours / anchor
    if ratio > SPEED_LIMIT:
        missed("matting stand-in", "reply time %.2f x the ellipse stand-in's (target <= %.1f)" % (ratio, SPEED_LIMIT))
    print()
    print("Reply time for a 4000 x 3000 JPEG (%d KB), median of %d, portrait, alpha matting on"
          % (len(image) // 1024, SPEED_ROUNDS))
    print("  segmenting stand-in (OpenCV)       %7.2f s" % ours)
    print("  ellipse stand-in (ImageMagick)     %7.2f s" % anchor)
    print("  ratio                              %7.2f   (at most %.1f: %s)"
          % (ratio, SPEED_LIMIT, "met" if ratio <= SPEED_LIMIT else "NOT MET"))
    print("Each time is one whole request over 127.0.0.1: the signed body checked, the picture")
    print("decoded, the cut-out made and written as PNG, and the reply JSON read back.")


def main():
    build = os.path.abspath(sys.argv[1])
    folder = subprocess.run(["bash", os.path.join(REPO, "tools", "demo-pictures.sh")], capture_output=True,
                            text=True, check=True).stdout.strip()
    work = os.path.join(build, "bench-matting-standin")
    os.makedirs(work, exist_ok=True)
    quality(folder, work)
    speed(folder, work)


if __name__ == "__main__":
    main()
