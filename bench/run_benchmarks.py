#!/usr/bin/env python3
"""Every benchmark of `make bench`, in turn, and one line at the end that
lists every target missed (or says that all were met).

    bench/run_benchmarks.py BUILD_DIR

Each benchmark prints its own tables as it runs and records the targets it
misses (bench/verdicts.py). A benchmark that fails to finish is listed on
the last line too; the run then goes on with the next one and ends with
exit status 1.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import verdicts  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PYTHON = "/usr/bin/python3"


def steps(build):
    wine = ["bash", os.path.join(ROOT, "tools", "with-wine.sh"), build]
    bench = os.path.join(ROOT, "bench")
    return (
        ("imaging kernels", [PYTHON, os.path.join(bench, "imaging_bench.py"), build]),
        ("matting request body", wine + ["bash", os.path.join(bench, "run-matting-bench.sh"), build]),
        ("batch rows", wine + ["wine", os.path.join(build, "bin", "rows_bench.exe")]),
        ("thumbnails", [PYTHON, os.path.join(bench, "thumb_bench.py"), build]),
        ("canvas", [PYTHON, os.path.join(bench, "canvas_bench.py"), build]),
        ("batch save", [PYTHON, os.path.join(bench, "batch_save_bench.py"), build]),
        ("main window slider", [PYTHON, os.path.join(bench, "frame_bench.py"), build]),
        ("start-up", [PYTHON, os.path.join(bench, "startup_bench.py"), build]),
        ("matting stand-in", [PYTHON, os.path.join(bench, "matting_standin_bench.py"), build]),
    )


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    record = os.path.join(build, "bench-missed.txt")
    if os.path.exists(record):
        os.remove(record)
    env = dict(os.environ, **{verdicts.VARIABLE: record})
    unfinished = []
    for name, command in steps(build):
        sys.stdout.flush()
        status = subprocess.run(command, cwd=ROOT, env=env).returncode
        if status != 0:
            unfinished.append("%s: did not finish (exit status %d)" % (name, status))
    missed = verdicts.read(record) + unfinished
    print()
    if missed:
        print("Benchmark targets missed (%d): %s" % (len(missed), "; ".join(missed)))
    else:
        print("Benchmark targets: every one met")
    return 1 if unfinished else 0


if __name__ == "__main__":
    sys.exit(main())
