#!/usr/bin/env python3
"""Thumbnails against ImageMagick, side by side, in one run.

    bench/thumb_bench.py [BUILD_DIR]      (make bench)

Makes 50 photograph-like JPEGs of 4000 x 3000 (12 MP) with ImageMagick, once,
in BUILD_DIR/bench-thumbs/pictures. Runs build/bin/thumb_bench.exe under Wine
(tools/with-wine.sh): the pictures go through ThumbQueue into 200 x 200 boxes
and are delivered to a hidden window; the program times each batch inside
the process, from queueing to the last delivery, and the UI thread's time in
each delivery. Then times `mogrify -path <out> -thumbnail 200x200` on the
same files, the whole command, as often. Both sides report their best batch.
"""
import os
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from verdicts import missed  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COUNT = 50
WIDTH, HEIGHT = 4000, 3000
ROUNDS = 3
FRAME_MS = 16.0


def make_picture(path, seed):
    """A plasma field with fine grain, stored as a camera would (quality 90, 4:2:0)."""
    partial = path + ".part.jpg"
    subprocess.run(["convert", "-size", "%dx%d" % (WIDTH, HEIGHT), "-seed", str(seed), "plasma:fractal",
                    "-attenuate", "0.25", "+noise", "Gaussian", "-quality", "90", "-sampling-factor", "2x2",
                    partial], check=True)
    os.replace(partial, path)


def pictures(work):
    folder = os.path.join(work, "pictures")
    os.makedirs(folder, exist_ok=True)
    paths = [os.path.join(folder, "photo%02d.jpg" % i) for i in range(COUNT)]
    missing = [(p, i + 1) for i, p in enumerate(paths) if not os.path.exists(p)]
    if missing:
        print("thumb_bench: making %d pictures of %d x %d (once)" % (len(missing), WIDTH, HEIGHT), file=sys.stderr)
        with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
            list(pool.map(lambda job: make_picture(*job), missing))
    return folder, paths


def run_ours(build, folder):
    exe = os.path.join(build, "bin", "thumb_bench.exe")
    win_folder = "Z:" + folder.replace("/", "\\")
    out = subprocess.run([os.path.join(ROOT, "tools", "with-wine.sh"), build, "wine", exe, win_folder,
                          str(ROUNDS)], check=True, stdout=subprocess.PIPE, text=True).stdout
    result = {"round": []}
    for line in out.splitlines():
        key, _, value = line.strip().partition("\t")
        if key == "round":
            result["round"].append(float(value))
        elif value:
            result[key] = float(value)
    return result


def run_imagemagick(paths):
    times = []
    for _ in range(ROUNDS):
        with tempfile.TemporaryDirectory() as out:
            start = time.perf_counter()
            subprocess.run(["mogrify", "-path", out, "-thumbnail", "200x200"] + paths, check=True)
            times.append(time.perf_counter() - start)
    return times


def imagemagick_version():
    first = subprocess.run(["convert", "-version"], stdout=subprocess.PIPE, text=True).stdout.splitlines()[0]
    return first.split()[2] if len(first.split()) > 2 else "?"


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    work = os.path.join(build, "bench-thumbs")
    folder, paths = pictures(work)
    megabytes = sum(os.path.getsize(p) for p in paths) / COUNT / 1e6

    ours = run_ours(build, folder)
    magick = run_imagemagick(paths)
    if int(ours["files"]) != COUNT:
        raise RuntimeError("thumb_bench.exe saw %d files" % ours["files"])

    ours_rate = COUNT / min(ours["round"])
    magick_rate = COUNT / min(magick)
    if ours_rate < magick_rate:
        missed("thumbnails", "files per second %.2f x ImageMagick's (target >= 1.0)" % (ours_rate / magick_rate))
    for key, label in (("delivery_median", "median"), ("delivery_worst", "worst")):
        if ours[key] > FRAME_MS:
            missed("thumbnails", "UI thread per delivery, %s %.1f ms (target <= %.0f ms)"
                   % (label, ours[key], FRAME_MS))
    print()
    print("Thumbnails of %d JPEGs of %d x %d (12 MP, %.1f MB each) into 200 x 200 boxes" %
          (COUNT, WIDTH, HEIGHT, megabytes))
    print()
    print("| | ours | ImageMagick | ratio | target |")
    print("|---|---:|---:|---:|---|")
    print("| files per second (best of %d) | %.1f | %.1f | %.2f | ratio >= 1.0 |" %
          (ROUNDS, ours_rate, magick_rate, ours_rate / magick_rate))
    print("| seconds per batch (every run) | %s | %s | | |" %
          (" / ".join("%.2f" % t for t in ours["round"]), " / ".join("%.2f" % t for t in magick)))
    print("| UI thread per delivery, median ms | %.3f | - | | <= %.0f |" % (ours["delivery_median"], FRAME_MS))
    print("| UI thread per delivery, worst ms | %.3f | - | | <= %.0f |" % (ours["delivery_worst"], FRAME_MS))
    print()
    print("Ours: ThumbQueue (one loader thread) under Wine, timed inside the process from queueing the batch to")
    print("the last WM_THUMBNAIL_READY handled by a hidden window, which keeps each bitmap and draws it; a fresh")
    print("loader per batch; %d deliveries timed on the UI thread." % int(ours["deliveries"]))
    print("ImageMagick %s: the whole `mogrify -path <out> -thumbnail 200x200` command on the same files." %
          imagemagick_version())


if __name__ == "__main__":
    main()
