#!/usr/bin/env python3
"""Measures the goals of table cases: a table of 10,000 cases against 10,000 declared tests.

One command builds what it needs under build/bench-tables/ (this tree installed with a plain
Release configure, and four test programs against it at -O2) and prints one table:

1. List: callgrind's instruction total of `--list` of a table of 10,000 cases
   (`HW_TEST_EACH(value_is_itself, k_values, value)` over a constant array of 10,000 ints,
   named by their indices) against 10,000 declared tests (bench/generate_cases.py, ten files
   of 1,000, `HW_TEST(case_00042) { const int value = 42; HW_ASSERT_EQ(value, 42); }`). Goal:
   at most 1.10 times. The wall time's median of --run-repeats listings is shown beside it.
2. Run: the median wall time of --run-repeats runs of each with `--test-threads 2`, the two
   alternately, standard output a pipe read to its end. Goal: at most 1.10 times.
3. Start-up: callgrind's instruction total of `--exact alone` of a program of one test,
   `alone`, against the same program that also declares the table of 10,000 cases, which
   the run does not select. Goal: at most 1.02 times (the table adds no work of its own).

Every verdict comes from the unrounded ratio. Usage:
  python3 bench/table_cases.py [--run-repeats N] [--no-build] [--jobs N]
Not part of the CI's pass or fail; the machine's load average is printed with the results.
"""

import argparse
import pathlib
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import generate_cases  # noqa: E402
from test_cases import load, log, run_checked  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
WORK = ROOT / "build" / "bench-tables"
TREE = WORK / "tree"
PREFIX = WORK / "prefix"
CASES = WORK / "cases"
CASES_BUILD = WORK / "cases-build"
COUNT = 10_000

PROJECT = """\
cmake_minimum_required(VERSION 3.25)
project(hwsuite_bench_tables LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
find_package(hwsuite CONFIG REQUIRED)
file(GLOB declared_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/hwsuite_cases_*.cpp)
add_executable(declared_cases ${declared_sources})
add_executable(table_cases table.cpp)
add_executable(alone alone.cpp)
add_executable(alone_and_table alone.cpp table.cpp)
foreach(program declared_cases table_cases alone alone_and_table)
  target_link_libraries(${program} PRIVATE hwsuite::main)
endforeach()
"""

TABLE = """\
#include <hwsuite/hwsuite.h>

namespace {

struct Values {
  int values[%d];
};

constexpr Values make_values() {
  Values made{};
  for (int i = 0; i < %d; ++i) {
    made.values[i] = i;
  }
  return made;
}

constexpr Values k_made = make_values();
constexpr const auto& k_values = k_made.values;

}  // namespace

HW_TEST_EACH(value_is_itself, k_values, value) {
  const int copy = value;
  HW_ASSERT_EQ(copy, value);
}
""" % (COUNT, COUNT)

ALONE = """\
#include <hwsuite/hwsuite.h>

HW_TEST(alone) { const int value = 42; HW_ASSERT_EQ(value, 42); }
"""


def build(jobs):
    WORK.mkdir(parents=True, exist_ok=True)
    run_checked(["cmake", "-S", ROOT, "-B", TREE, "-G", "Ninja", "-DBUILD_TESTING=OFF"],
                stdout=subprocess.DEVNULL)
    run_checked(["cmake", "--build", TREE, "-j", str(jobs)])
    run_checked(["cmake", "--install", TREE, "--prefix", PREFIX], stdout=subprocess.DEVNULL)
    generate_cases.generate(CASES, COUNT, 1_000)
    for name, text in (("CMakeLists.txt", PROJECT), ("table.cpp", TABLE), ("alone.cpp", ALONE)):
        generate_cases.write_if_changed(CASES / name, text)
    run_checked(["cmake", "-S", CASES, "-B", CASES_BUILD, "-G", "Ninja",
                 "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_FLAGS_RELEASE=-O2",
                 f"-DCMAKE_PREFIX_PATH={PREFIX}"], stdout=subprocess.DEVNULL)
    run_checked(["cmake", "--build", CASES_BUILD, "-j", str(jobs)])


def run(command, env):
    """Wall time of one run, standard output a pipe read to its end, and what it wrote."""
    start = time.perf_counter()
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"{command} failed with status {result.returncode}:\n"
                 + result.stderr.decode(errors="replace")[-2000:])
    return elapsed, result.stdout


def instructions(command, env):
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"]
                            + command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        sys.exit(f"{command} failed under callgrind:\n" + result.stderr.decode(errors="replace"))
    return int(re.search(rb"Collected : (\d+)", result.stderr).group(1)), result.stdout


def alternate(commands, repeats, env):
    """The wall times of each command, run alternately `repeats` times."""
    times = {name: [] for name in commands}
    order = list(commands)
    for repeat in range(repeats):
        for name in (order if repeat % 2 == 0 else order[::-1]):
            times[name].append(run(commands[name], env)[0])
    return times


def check(output, pattern, what):
    if not re.search(pattern, output.decode(errors="replace")):
        sys.exit(f"{what} did not print what was expected ({pattern}):\n"
                 + output.decode(errors="replace")[-2000:])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--run-repeats", type=int, default=51)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--no-build", action="store_true", help="use the existing builds")
    options = parser.parse_args()
    for tool in ("cmake", "ninja", "g++", "valgrind"):
        if not shutil.which(tool):
            sys.exit(f"the benchmark needs {tool}")
    if not options.no_build:
        build(options.jobs)

    declared = str(CASES_BUILD / "declared_cases")
    table = str(CASES_BUILD / "table_cases")
    rows = []
    verdicts = []
    loads = [f"start {load()}"]

    def row(goal, ours, theirs, ratio, limit):
        met = ratio <= limit
        verdicts.append(met)
        rows.append([goal, ours, theirs, repr(ratio), f"<= {limit}", "met" if met else "NOT MET"])

    with tempfile.TemporaryDirectory(prefix="hwsuite-bench-home-") as home:
        env = {"PATH": "/usr/bin:/bin", "HOME": home}
        listing = rf"\n{COUNT} tests, 0 benchmarks\n$"
        ours, output = instructions([table, "--list"], env)
        check(output, listing, "the table's listing")
        theirs, output = instructions([declared, "--list"], env)
        check(output, listing, "the declared tests' listing")
        times = alternate({"table": [table, "--list"], "declared": [declared, "--list"]},
                          options.run_repeats, env)
        row(f"1. list {COUNT:,} cases, instructions (wall median of {options.run_repeats})",
            f"{ours:,} ({statistics.median(times['table']) * 1000:.1f} ms)",
            f"declared {theirs:,} ({statistics.median(times['declared']) * 1000:.1f} ms)",
            ours / theirs, 1.10)

        passed = rf"test result: ok\. {COUNT} passed; 0 failed"
        commands = {"table": [table, "--test-threads", "2"],
                    "declared": [declared, "--test-threads", "2"]}
        for name, command in commands.items():
            check(run(command, env)[1], passed, name)
        times = alternate(commands, options.run_repeats, env)
        ours = statistics.median(times["table"])
        theirs = statistics.median(times["declared"])
        row(f"2. run {COUNT:,} cases, 2 threads, wall (median of {options.run_repeats})",
            f"{ours * 1000:.1f} ms (min {min(times['table']) * 1000:.1f})",
            f"declared {theirs * 1000:.1f} ms (min {min(times['declared']) * 1000:.1f})",
            ours / theirs, 1.10)
        loads.append(f"after the runs {load()}")

        selected = r"test result: ok\. 1 passed; 0 failed; 0 ignored; 0 measured; (\d+) filtered"
        ours, output = instructions([str(CASES_BUILD / "alone_and_table"), "--exact", "alone"],
                                    env)
        check(output, selected.replace(r"(\d+)", str(COUNT)), "alone_and_table")
        theirs, output = instructions([str(CASES_BUILD / "alone"), "--exact", "alone"], env)
        check(output, selected.replace(r"(\d+)", "0"), "alone")
        row(f"3. `--exact alone` beside an unselected table of {COUNT:,}, instructions",
            f"{ours:,}", f"without the table {theirs:,}", ours / theirs, 1.02)

    print()
    print("Load average (1, 5, 15 min): " + "; ".join(loads))
    print()
    header = ["goal", "table", "peer", "ratio (unrounded)", "goal", "verdict"]
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for cells in rows:
        print("| " + " | ".join(cells) + " |")
    return 0 if all(verdicts) else 1


if __name__ == "__main__":
    sys.exit(main())
