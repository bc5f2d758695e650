#!/usr/bin/env python3
"""The program's start and end against a minimal Win32 program.

    bench/startup_bench.py [BUILD_DIR]      (make bench)

Runs build/bin/startup_bench.exe under Wine (tools/with-wine.sh, a warm
prefix: one start of each program first), which starts Snipvera.exe and the
anchor (bench/StartupAnchor.cpp: an 800 x 600 window painted once) five
times each, in turn. Compares the medians: from process start to the main
window's first WM_PAINT at most 3 times the anchor's; from WM_CLOSE to the
end of the process, with every worker idle, at most 3 times the anchor's.
Under them, where the time to the first paint went, from the marks both
programs write (app/StartupClock.h): the medians of each stretch between
two marks. Fails only when the runs themselves fail.
"""
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from verdicts import missed  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGETS = (("paint", "process start to first paint", 3.0), ("close", "WM_CLOSE to process end", 3.0))
# The stretches of the breakdown: (from mark, to mark, what happens there);
# None is the bench's reading before CreateProcess.
STRETCHES = (
    (None, "entered", "process start and loading the imported DLLs, to the program's first line"),
    ("entered", "creating", "the start-up's own steps"),
    ("creating", "created", "creating the main window"),
    ("created", "loop", "the update check's start"),
    ("loop", "painted", "to the end of the first WM_PAINT"),
    ("painted", "paint", "the bench sees the paint"),
)


def stretch_medians(by_run, program):
    """Median of each stretch over the runs that reached both of its marks;
    by_run maps (program, measure) to {run: milliseconds}."""
    medians = []
    for start, end, _ in STRETCHES:
        ends = by_run.get((program, end), {})
        starts = by_run.get((program, start), {}) if start else {run: 0.0 for run in ends}
        spans = [ends[run] - starts[run] for run in ends if run in starts]
        medians.append(statistics.median(spans) if spans else None)
    return medians


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    result = subprocess.run([os.path.join(ROOT, "tools", "with-wine.sh"), build, "wine",
                             os.path.join(build, "bin", "startup_bench.exe")],
                            stdout=subprocess.PIPE, text=True)
    by_run = {}
    for line in result.stdout.splitlines():
        key, _, value = line.partition("\t")
        if value:
            program, measure, run = key.split("_")
            by_run.setdefault((program, measure), {})[run] = float(value)

    print()
    print("Start-up: Snipvera.exe against the anchor, five alternating runs each, milliseconds")
    print()
    print("| measure | anchor median | Snipvera median | ratio | target | verdict |")
    print("|---|---:|---:|---:|---|---|")
    ok = result.returncode == 0
    for measure, label, limit in TARGETS:
        anchor = list(by_run.get(("anchor", measure), {}).values())
        program = list(by_run.get(("snipvera", measure), {}).values())
        if len(anchor) < 5 or len(program) < 5:
            print("| %s | - | - | - | <= %.1f x | runs missing |" % (label, limit))
            missed("start-up", "%s: runs missing" % label)
            ok = False
            continue
        a, p = statistics.median(anchor), statistics.median(program)
        ratio = p / a if a > 0 else float("inf")
        # A missed target is reported like the other benchmarks' and ends
        # nothing: the benchmarks after this one still run.
        verdict = "met" if ratio <= limit else "missed"
        if ratio > limit:
            missed("start-up", "%s %.2f x the anchor (target <= %.1f)" % (label, ratio, limit))
        print("| %s | %.1f | %.1f | %.2f | <= %.1f x | %s |" % (label, a, p, ratio, limit, verdict))
    print()
    print("Where the time to the first paint went: medians of each stretch, milliseconds")
    print()
    print("| stretch | anchor | Snipvera |")
    print("|---|---:|---:|")
    anchor_stretches = stretch_medians(by_run, "anchor")
    program_stretches = stretch_medians(by_run, "snipvera")
    for (_, _, label), a, p in zip(STRETCHES, anchor_stretches, program_stretches):
        print("| %s | %s | %s |" % (label, "-" if a is None else "%.1f" % a, "-" if p is None else "%.1f" % p))
    print()
    for (program, measure), runs in sorted(by_run.items()):
        print("%s %s: %s" % (program, measure, ", ".join("%.1f" % v for v in runs.values())))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
