#!/usr/bin/env python3
"""Batch save against libvips, side by side, in one run.

    bench/batch_save_bench.py [BUILD_DIR]      (make bench)

Runs build/bin/batch_save_bench.exe under Wine (tools/with-wine.sh), once the
prefix's Wine server has written the registry its start changed: 50 rows
of a batch list whose result is a 4000 x 3000 cut-out with alpha (written
once as BUILD_DIR/bench-batch/result.png), each on a colour background, saved
as PNG by the progress dialog; the program times the dialog from its start to
its thread's last report, and the gaps between the ticks of a 5 ms timer on
the UI thread meanwhile, beside those of an idle thread ticking the same way
over the same time. The idle thread's gaps are the moments the machine held
every thread (a program outside Wine stalls at the same moments; this
virtual machine does so now and then even when idle); what is left of a UI
gap outside them is the program's own, and the target applies to the
longest such part, with the messages the dialog and the list's window
handled inside that gap. Then
libvips (libvips.so.42 through ctypes, as in imaging_bench.py) does the same
work inside this process: for each of
the 50 rows it loads the same result file, composites it over a constant
image of the row's colour and writes it with pngsave (its default
compression, 6), all of it timed as one run. The output folders are emptied
before each side and removed afterwards.
"""
import ctypes
import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from imaging_bench import Vips  # noqa: E402
from verdicts import missed  # noqa: E402

ROWS = 50
RATIO_TARGET = 1.5
GAP_TARGET_MS = 33.0


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


# The prefix's Wine server writes the registry its start changed (display
# devices, fonts) once, some 30 s after it starts, and every thread of the
# prefix waits the 40 to 60 ms that takes. The save starts after that write
# (or after 60 s), so that the gap it measures is the program's.
SETTLE = ('until [ "$(stat -c %Y "$WINEPREFIX/system.reg")" -gt "$0" ] || [ "$SECONDS" -ge 60 ]; do sleep 1; done; '
          'exec wine "$@"')


def run_ours(build, work):
    exe = os.path.join(build, "bin", "batch_save_bench.exe")
    out = subprocess.run([os.path.join(ROOT, "tools", "with-wine.sh"), build, "bash", "-c", SETTLE,
                          str(int(time.time())), exe, windows_path(work), windows_path(os.path.join(ROOT, "skin"))],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    ours = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition("\t")
        if value:
            ours[key] = value if key == "gap_held" else float(value)
    return ours


def row_colour(i):
    """The row colours of batch_save_bench.exe: RGB(40 + 4i, 200 - 3i, 160)."""
    return (40 + i * 4, 200 - i * 3, 160)


def run_vips(work):
    vips = Vips()
    lib = vips.lib
    lib.vips_image_new_from_image.restype = ctypes.c_void_p
    lib.vips_image_new_from_image.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double), ctypes.c_int]
    out_dir = os.path.join(work, "vips")
    os.makedirs(out_dir, exist_ok=True)
    result = os.path.join(work, "result.png")
    start = time.perf_counter()
    for i in range(ROWS):
        overlay = vips.load(result)
        base = lib.vips_image_new_from_image(ctypes.c_void_p(overlay), vips.doubles(*row_colour(i), 255), 4)
        if not base:
            vips.fail("constant image")
        composed = vips.call("composite2", base, overlay, ctypes.c_int(2))  # mode 2: over
        vips.pngsave(composed, os.path.join(out_dir, "photo%02d.png" % i))
        vips.unref([ctypes.c_void_p(image) for image in (composed, base, overlay)])
    elapsed = (time.perf_counter() - start) * 1000.0
    return elapsed, vips.version()


def folder_mb(folder):
    return sum(os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder)) / 1048576.0


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    work = os.path.join(build, "bench-batch")
    for side in ("ours", "vips"):
        shutil.rmtree(os.path.join(work, side), ignore_errors=True)
    os.makedirs(work, exist_ok=True)
    ours = run_ours(build, work)
    ours_mb = folder_mb(os.path.join(work, "ours"))
    shutil.rmtree(os.path.join(work, "ours"), ignore_errors=True)
    vips_ms, version = run_vips(work)
    vips_mb = folder_mb(os.path.join(work, "vips"))
    shutil.rmtree(os.path.join(work, "vips"), ignore_errors=True)

    ratio = ours["total_ms"] / vips_ms
    gap = ours["own_gap_ms"]
    if ratio > RATIO_TARGET:
        missed("batch save", "%d rows %.2f x libvips (target <= %.1f)" % (ROWS, ratio, RATIO_TARGET))
    if gap > GAP_TARGET_MS:
        missed("batch save", "longest own UI-thread gap %.1f ms (target <= %.0f ms)" % (gap, GAP_TARGET_MS))
    if ours["saved"] != ROWS:
        missed("batch save", "rows saved %d of %d" % (ours["saved"], ROWS))
    print()
    print("Batch save of %d rows of 4000 x 3000 results on a colour background, seconds" % ROWS)
    print()
    print("| | ours | libvips | ratio (target <= %.1f) |" % RATIO_TARGET)
    print("|---|---:|---:|---:|")
    print("| whole batch | %.1f | %.1f | %.2f%s |" % (ours["total_ms"] / 1000.0, vips_ms / 1000.0, ratio,
                                                    "" if ratio <= RATIO_TARGET else " (over)"))
    print("| per row | %.2f | %.2f | |" % (ours["total_ms"] / 1000.0 / ROWS, vips_ms / 1000.0 / ROWS))
    print("| files written | %.0f MB | %.0f MB | |" % (ours_mb, vips_mb))
    print()
    print("Longest own UI-thread gap during the save: %.1f ms (target <= %.0f ms)%s; rows saved: %d of %d"
          % (gap, GAP_TARGET_MS, "" if gap <= GAP_TARGET_MS else " (over)", ours["saved"], ROWS))
    print("In that gap: %.1f ms in the handlers of the dialog and the list's window (%s)"
          % (ours["gap_handled_ms"], ours["gap_held"]))
    print("Longest UI-thread gap counting the machine's stalls: %.1f ms; an idle thread beside it, ticking the same"
          % ours["gap_ms"])
    print("way over the same time: longest gap %.1f ms (the stalls every thread of the machine meets)"
          % ours["idle_gap_ms"])
    print()
    print("Ours: the progress dialog under Wine from its start to its thread's last report (GDI+ decodes and")
    print("encodes, one thread). libvips %s: load, composite2 over a constant image and pngsave of each row in"
          % version)
    print("this process, all of vips's threads.")


if __name__ == "__main__":
    main()
