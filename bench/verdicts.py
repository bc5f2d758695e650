"""The targets a benchmark missed, gathered over one `make bench` run.

bench/run_benchmarks.py names a file in SNIPVERA_BENCH_VERDICTS for the
benchmarks it runs; each one calls missed() for every target it misses, and
the driver prints them all on one line at the end. A benchmark run by hand
(no such variable) only prints its own tables.
"""
import os

VARIABLE = "SNIPVERA_BENCH_VERDICTS"


def missed(benchmark, what):
    """Records that `benchmark` missed the target described by `what`
    (the measure, its value and the target)."""
    path = os.environ.get(VARIABLE)
    if not path:
        return
    with open(path, "a", encoding="utf-8") as out:
        out.write("%s: %s\n" % (benchmark, what))


def read(path):
    """The missed targets recorded in `path`, in the order recorded."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip()]
