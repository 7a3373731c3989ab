#!/usr/bin/env python3
"""The cost of heaptest's views beside its plain dump.

Runs `heaptest --iterations N` plain, with --summary, --json, --map and --html, each with its
output to /dev/null and to a file, pinned to one core; the variants take turns in every round, in
an order that rotates from round to round, and each is timed by its wall clock. Prints for each
the median time and its ratio to the plain run's median to the same sink. With --baseline, the
plain run of another build of the program takes its turns too, as "baseline".

usage: views_bench.py HEAPTEST ERRORS_LNG [--iterations N] [--rounds R] [--cpu C]
                      [--baseline OTHER_HEAPTEST]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

VARIANTS = {
    "plain": [],
    "--summary": ["--summary"],
    "--json": ["--json"],
    "--map": ["--map", "map.svg"],
    "--html": ["--html", "page.html"],
}


def timed_run(command, folder, sink):
    with open(sink, "wb") as out:
        start = time.perf_counter()
        subprocess.run(command, cwd=folder, stdout=out, stdin=subprocess.DEVNULL, check=True)
        return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("heaptest")
    parser.add_argument("errors_lng")
    parser.add_argument("--iterations", type=int, default=1 << 20)
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--cpu", type=int, default=1)
    parser.add_argument("--baseline")
    args = parser.parse_args()
    programs = {variant: os.path.abspath(args.heaptest) for variant in VARIANTS}
    if args.baseline:
        VARIANTS["baseline"] = []
        programs["baseline"] = os.path.abspath(args.baseline)
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(args.errors_lng, folder)
        sinks = {"/dev/null": os.devnull, "file": os.path.join(folder, "out")}
        runs = [(v, s) for v in VARIANTS for s in sinks]
        times = {run: [] for run in runs}
        for r in range(args.rounds):
            for variant, sink in runs[r % len(runs):] + runs[:r % len(runs)]:
                command = ["taskset", "-c", str(args.cpu), programs[variant],
                           "--iterations", str(args.iterations), *VARIANTS[variant]]
                times[(variant, sink)].append(timed_run(command, folder, sinks[sink]))
        print(f"heaptest --iterations {args.iterations}, {args.rounds} rounds on cpu {args.cpu}")
        print(f"{'variant':<10} {'output':<10} {'median':>9} {'ratio':>6}")
        for variant, sink in runs:
            median = statistics.median(times[(variant, sink)])
            plain = statistics.median(times[("plain", sink)])
            print(f"{variant:<10} {sink:<10} {median * 1000:7.1f}ms {median / plain:6.2f}")


main()
