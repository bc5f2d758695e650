#!/usr/bin/env python3
"""The program's start and end against a minimal Win32 program.

    bench/startup_bench.py [BUILD_DIR]      (make bench)

Runs build/bin/startup_bench.exe under Wine (tools/with-wine.sh, a warm
prefix: one start of each program first), which starts Snipvera.exe and the
anchor (bench/StartupAnchor.cpp: an 800 x 600 window painted once) five
times each, in turn. Compares the medians: from process start to the main
window's first WM_PAINT at most 3.5 times the anchor's; from WM_CLOSE to the
end of the process, with every worker idle, at most 3 times the anchor's.
Fails only when the runs themselves fail.
"""
import os
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGETS = (("paint", "process start to first paint", 3.5), ("close", "WM_CLOSE to process end", 3.0))


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    result = subprocess.run([os.path.join(ROOT, "tools", "with-wine.sh"), build, "wine",
                             os.path.join(build, "bin", "startup_bench.exe")],
                            stdout=subprocess.PIPE, text=True)
    values = {}
    for line in result.stdout.splitlines():
        key, _, value = line.partition("\t")
        if value:
            program, measure, _ = key.split("_")
            values.setdefault((program, measure), []).append(float(value))

    print()
    print("Start-up: Snipvera.exe against the anchor, five alternating runs each, milliseconds")
    print()
    print("| measure | anchor median | Snipvera median | ratio | target | verdict |")
    print("|---|---:|---:|---:|---|---|")
    ok = result.returncode == 0
    for measure, label, limit in TARGETS:
        anchor = values.get(("anchor", measure), [])
        program = values.get(("snipvera", measure), [])
        if len(anchor) < 5 or len(program) < 5:
            print("| %s | - | - | - | <= %.1f x | runs missing |" % (label, limit))
            ok = False
            continue
        a, p = statistics.median(anchor), statistics.median(program)
        ratio = p / a if a > 0 else float("inf")
        # A missed target is reported like the other benchmarks' and ends
        # nothing: the benchmarks after this one still run.
        verdict = "met" if ratio <= limit else "missed"
        print("| %s | %.1f | %.1f | %.2f | <= %.1f x | %s |" % (label, a, p, ratio, limit, verdict))
    print()
    for (program, measure), runs in sorted(values.items()):
        print("%s %s: %s" % (program, measure, ", ".join("%.1f" % v for v in runs)))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
