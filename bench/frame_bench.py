#!/usr/bin/env python3
"""The main window's slider drag against its frame budget.

    bench/frame_bench.py [BUILD_DIR]      (make bench)

Uses the 4000 x 3000 photograph and cut-out of bench/canvas_bench.py
(build/bench-canvas; made by canvas_bench.exe when they are not there yet)
and runs build/bin/frame_bench.exe under Wine (tools/with-wine.sh): the main
window with the program's skins, the pictures on its canvas, the filter and
toning panel open, and 50 mouse moves dragging the brightness slider. Each
step goes through the slider's delegate, the edit beside it, the canvas's
setter and the repaint of the window and the canvas.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from verdicts import missed  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FRAME_MS = 16.0
TARGETS = (("median", 16.0), ("p95", 33.0))


def wine(build, *args):
    return subprocess.run([os.path.join(ROOT, "tools", "with-wine.sh"), build, "wine"] + list(args),
                          check=True, stdout=subprocess.PIPE, text=True).stdout


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    work = os.path.join(build, "bench-canvas")
    os.makedirs(work, exist_ok=True)
    if not all(os.path.exists(os.path.join(work, name)) for name in ("photo.jpg", "cutout.png")):
        wine(build, os.path.join(build, "bin", "canvas_bench.exe"), windows_path(work), "pictures")
    out = wine(build, os.path.join(build, "bin", "frame_bench.exe"), windows_path(work),
               windows_path(os.path.join(ROOT, "skin")))
    values = {}
    for line in out.splitlines():
        key, _, value = line.partition("\t")
        if value:
            values[key] = float(value)

    print()
    print("Main window: a drag of the brightness slider, 4000 x 3000 photograph, canvas %d x %d, %d steps,"
          " milliseconds" % (values["canvas_width"], values["canvas_height"], values["steps"]))
    print()
    print("| step | median | p95 | max | target | verdict |")
    print("|---|---:|---:|---:|---|---|")
    verdicts = []
    for key, limit in TARGETS:
        value = values[key + "_ms"]
        if value <= limit:
            verdicts.append("%s met" % key)
        else:
            verdicts.append("%s missed by %.1f ms" % (key, value - limit))
            missed("main window slider", "%s %.1f ms (target <= %.0f ms)" % (key, value, limit))
    print("| slider, edit, setter, repaint | %.1f | %.1f | %.1f | median <= 16, p95 <= 33 | %s |" % (
        values["median_ms"], values["p95_ms"], values["max_ms"], ", ".join(verdicts)))
    print()
    print("Each step: from the mouse move sent to the window to the end of both repaints (UpdateWindow of the")
    print("window and of the canvas), inside the process under Wine; the toning chain ran %d times." %
          values["setter_runs"])


if __name__ == "__main__":
    main()
