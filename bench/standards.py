#!/usr/bin/env python3
"""The compile time of the public header in each standard, against an earlier header.

Compiles the file of goal 4 of bench/test_cases.py (1,000 tests with three checks each:
HW_ASSERT_EQ, HW_CHECK_LT, HW_ASSERT_NEAR) with `g++ -O0 -c` (and -O2 with --o2): this tree's
header as C++14, 17, 20 and 23, and the header of the revision `--against` (default: the
first parent of the commit that made the header C++14) as C++20, the standard it needed.
Every variant is compiled `--runs` times, in rotation, so that a change of load falls on all
of them alike. Prints the median wall and CPU time of each, the least CPU time (the steadier figure on a
loaded machine), and the CPU ratios to the earlier header's C++20.

Usage: python3 bench/standards.py [--runs N] [--against REV] [--o2]
"""

import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import generate_cases  # noqa: E402
from test_cases import timed_compile  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent


def header_at(revision, directory):
    """Writes include/hwsuite/hwsuite.h of `revision` under `directory`; returns the include
    directory."""
    text = subprocess.run(["git", "-C", str(ROOT), "show", f"{revision}:include/hwsuite/hwsuite.h"],
                          check=True, stdout=subprocess.PIPE).stdout
    header = directory / "include" / "hwsuite" / "hwsuite.h"
    header.parent.mkdir(parents=True)
    header.write_bytes(text)
    return directory / "include"


def default_baseline():
    """The parent of the commit whose message starts "Header: C++14"."""
    commit = subprocess.run(
        ["git", "-C", str(ROOT), "log", "--format=%H", "--grep=^Header: C++14", "-n", "1"],
        check=True, stdout=subprocess.PIPE, text=True).stdout.strip()
    if not commit:
        sys.exit("standards.py: no commit \"Header: C++14\" in this history; pass --against")
    return commit + "^"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--against", default=None)
    parser.add_argument("--o2", action="store_true", help="also compile at -O2")
    options = parser.parse_args()
    against = options.against or default_baseline()

    with tempfile.TemporaryDirectory(prefix="hwsuite-bench-standards-") as scratch:
        scratch = pathlib.Path(scratch)
        source = scratch / "checks.cpp"
        source.write_text(generate_cases.checks_sources(1000)[0])
        earlier = header_at(against, scratch / "earlier")
        variants = [(f"earlier header ({against}), C++20", "20", earlier)]
        variants += [(f"this header, C++{s}", s, ROOT / "include") for s in ("14", "17", "20", "23")]
        levels = ["-O0", "-O2"] if options.o2 else ["-O0"]
        load = os.getloadavg()[0]
        for level in levels:
            walls = {name: [] for name, _, _ in variants}
            cpus = {name: [] for name, _, _ in variants}
            for run in range(options.runs):
                order = variants[run % len(variants):] + variants[:run % len(variants)]
                for name, standard, include in order:
                    wall, cpu = timed_compile(source, level, include, scratch / "out.o", standard)
                    walls[name].append(wall)
                    cpus[name].append(cpu)
            base = statistics.median(cpus[variants[0][0]])
            print(f"g++ {level}, 1,000 tests x 3 checks, median of {options.runs}:")
            least = min(cpus[variants[0][0]])
            print("| variant | wall | CPU | CPU / earlier C++20 | least CPU | least / earlier |")
            print("|---|---|---|---|---|---|")
            for name, _, _ in variants:
                cpu = statistics.median(cpus[name])
                print(f"| {name} | {statistics.median(walls[name]):.3f} s | {cpu:.3f} s "
                      f"| {cpu / base:.3f} | {min(cpus[name]):.3f} s "
                      f"| {min(cpus[name]) / least:.3f} |")
        print(f"load average: {load:.2f} before, {os.getloadavg()[0]:.2f} after")


if __name__ == "__main__":
    main()
