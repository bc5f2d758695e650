#!/usr/bin/env python3
"""The canvas's frame budgets and its export against libvips, in one run.

    bench/canvas_bench.py [BUILD_DIR]      (make bench)

Runs build/bin/canvas_bench.exe under Wine (tools/with-wine.sh): it draws a
4000 x 3000 photograph (JPEG) and its cut-out (PNG), then in one process
times 50 steps of each kind the user makes in a 1280 x 960 canvas (a setter
or an input message, then the repaint), and in processes of their own (so
that each peak of memory is the export's) CDrawPanel::ExportPng on page 2
and on page 4 with preset 10 applied. The anchor of each export is the same
pipeline as one libvips graph written to a PNG file (export_anchor of
bench/imaging_bench.py), timed in this process on the same cut-out.
"""
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from imaging_bench import EXPORT_RUNS, Vips, export_anchor  # noqa: E402
from verdicts import missed  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FRAME_MS = 16.0

# (key, what the step is, target on the median in frames, target on the 95th percentile in frames)
STEPS = [
    ("brightness", "toning slider: brightness", 1, 2),
    ("saturation", "toning slider: saturation", 1, 2),
    ("sharpen", "toning slider: sharpen", 1, 2),
    ("toning_blur", "toning slider: blur", 1, 2),
    ("shadow_blur", "shadow blur slider", 1, 2),
    ("brush_move", "brush move, 200 strokes recorded", 1, None),
    ("zoom", "zoom step (wheel)", 2, None),
    ("resize", "window resize", 6, None),
]


def run(build, work, mode):
    exe = os.path.join(build, "bin", "canvas_bench.exe")
    win_work = "Z:" + work.replace("/", "\\")
    out = subprocess.run([os.path.join(ROOT, "tools", "with-wine.sh"), build, "wine", exe, win_work, mode],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    values = {}
    for line in out.splitlines():
        key, _, value = line.partition("\t")
        if value:
            values[key] = float(value)
    return values


def verdict(step, measure, value, frames):
    if frames is None:
        return "-"
    limit = frames * FRAME_MS
    if value <= limit:
        return "met"
    missed("canvas", "%s, %s %.1f ms (target <= %.0f ms)" % (step, measure, value, limit))
    return "missed by %.1f ms (%.0f %%)" % (value - limit, (value / limit - 1) * 100)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    work = os.path.join(build, "bench-canvas")
    os.makedirs(work, exist_ok=True)
    run(build, work, "pictures")
    frames = run(build, work, "frames")
    exports = {mode: [run(build, work, mode) for _ in range(EXPORT_RUNS)] for mode in ("export2", "export4")}

    vips = Vips()
    cutout = vips.in_memory(vips.load(os.path.join(work, "cutout.png")))
    anchors = {
        "export2": [export_anchor(vips, cutout, os.path.join(work, "anchor_page2.png"), work) for _ in
                    range(EXPORT_RUNS)],
        "export4": [export_anchor(vips, cutout, os.path.join(work, "anchor_page4.png"), work, preset10=True)
                    for _ in range(EXPORT_RUNS)],
    }

    print()
    print("Canvas frames: 4000 x 3000 photograph in a 1280 x 960 canvas, 50 steps each, milliseconds"
          " (one frame = %.0f ms; loading took %.0f ms)" % (FRAME_MS, frames["load_ms"]))
    print()
    print("| step | median | p95 | target | median | p95 |")
    print("|---|---:|---:|---|---|---|")
    for key, name, median_frames, p95_frames in STEPS:
        median = frames[key + "_median"]
        p95 = frames[key + "_p95"]
        target = "median <= %d frame%s" % (median_frames, "s" if median_frames > 1 else "")
        if p95_frames:
            target += ", p95 <= %d" % p95_frames
        print("| %s | %.1f | %.1f | %s | %s | %s |" % (name, median, p95, target,
                                                       verdict(name, "median", median, median_frames),
                                                       verdict(name, "p95", p95, p95_frames)))

    print()
    print("Canvas export against libvips (milliseconds: median of %d runs, best in brackets)" % EXPORT_RUNS)
    print()
    print("| export | ours | libvips | ratio | target | ours: peak private MB | file MB: ours / libvips |")
    print("|---|---:|---:|---:|---|---:|---|")
    for mode, name, anchor_file in (("export2", "page 2, 4000 x 3000 PNG", "anchor_page2.png"),
                                    ("export4", "page 4, preset 10 applied (260 x 378)", "anchor_page4.png")):
        runs = exports[mode]
        if not all(r[mode + "_ok"] for r in runs):
            print("| %s | FAILED | | | | | |" % name)
            missed("canvas", "export %s failed" % name)
            continue
        ours = [r[mode + "_ms"] for r in runs]
        ref = anchors[mode]
        ratio = statistics.median(ours) / statistics.median(ref)
        target = "met (<= 1.5)" if ratio <= 1.5 else "missed by %.0f %%" % ((ratio / 1.5 - 1) * 100)
        if ratio > 1.5:
            missed("canvas", "export %s %.2f x libvips (target <= 1.5)" % (name, ratio))
        ours_mb = runs[0][mode + "_file_mb"]
        vips_mb = os.path.getsize(os.path.join(work, anchor_file)) / 1048576.0
        print("| %s | %.0f (%.0f) | %.0f (%.0f) | %.2f | %s | %.0f (%.0f before) | %.2f / %.2f |" % (
            name, statistics.median(ours), min(ours), statistics.median(ref), min(ref), ratio, target,
            max(r[mode + "_peak_mb"] for r in runs), runs[0][mode + "_peak_before_mb"], ours_mb, vips_mb))
    print()
    print("Ours: each step from the setter or message to the end of the repaint (UpdateWindow), inside the")
    print("process under Wine. Exports: CDrawPanel::ExportPng from the call to the file written, one process per")
    print("run; peak private bytes stand in for Wine's peak working set (it keeps no peak of private bytes).")
    print("libvips %s: export_anchor of bench/imaging_bench.py, the whole pipeline as one graph from the cut-out in"
          % vips.version())
    print("memory to the file written, in this process.")


if __name__ == "__main__":
    main()
