#!/usr/bin/env python3
"""What sections and death tests cost: three goals, measured on generated programs.

1. A test with 10 leaf sections costs no more than 10 separate tests: 1,000 tests of 10 leaf
   sections each against 10,000 plain tests with the same check, in wall time (workers and in
   process) and in instructions (callgrind, in process).
2. A test without sections pays nothing for them: the 10,000 plain tests linked with this
   tree's harness against the same tests linked with a baseline commit's (--baseline, the
   merge base with main by default), instructions per passing test within 1 %.
3. 1,000 passing death tests (the statement `std::_Exit(1)`, so that no core file is written)
   run at least 3 times faster than GoogleTest's EXPECT_DEATH in its default style, in wall
   time.

Everything is built under build/bench-sections/ (sources generated there, never committed):
the harness libraries of this tree and of the baseline at -O2, the programs with g++ -O2.

Usage: bench/sections_and_deaths.py [--repeats N] [--baseline REV] [--skip GOAL]...
"""

import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from test_cases import log, run_checked  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
WORK = ROOT / "build" / "bench-sections"

SECTIONS = 10
TESTS = 1000


def write_if_changed(path, text):
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


# Sources.

def sections_source():
    lines = ["#include <hwsuite/hwsuite.h>", ""]
    for number in range(TESTS):
        leaves = " ".join(
            f'HW_SECTION("s{leaf}") {{ HW_ASSERT_EQ(value, {number}); }}'
            for leaf in range(SECTIONS))
        lines.append(f"HW_TEST(case_{number:05d}) {{ const int value = {number}; {leaves} }}")
    return "\n".join(lines) + "\n"


def plain_source():
    lines = ["#include <hwsuite/hwsuite.h>", ""]
    for number in range(TESTS):
        for leaf in range(SECTIONS):
            lines.append(f"HW_TEST(case_{number:05d}_s{leaf}) {{ const int value = {number}; "
                         f"HW_ASSERT_EQ(value, {number}); }}")
    return "\n".join(lines) + "\n"


def deaths_source():
    lines = ["#include <hwsuite/hwsuite.h>", "#include <cstdlib>", ""]
    for number in range(TESTS):
        lines.append(f'HW_TEST(death_{number:05d}) {{ HW_ASSERT_DIES(std::_Exit(1), ""); }}')
    return "\n".join(lines) + "\n"


def gtest_deaths_source():
    lines = ["#include <gtest/gtest.h>", "#include <cstdlib>", ""]
    for number in range(TESTS):
        lines.append(f'TEST(Deaths, death_{number:05d}) {{ EXPECT_DEATH(std::_Exit(1), ""); }}')
    return "\n".join(lines) + "\n"


# Building.

def build_harness(source, build):
    run_checked(["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DBUILD_TESTING=OFF",
                 "-DCMAKE_BUILD_TYPE=Release", "-DHWSUITE_STATIC=ON"], stdout=subprocess.DEVNULL)
    run_checked(["cmake", "--build", build, "--target", "hwsuite_main", "hwsuite_harness"])


def baseline_source(revision):
    source = WORK / ("baseline-" + revision)
    if not (source / "CMakeLists.txt").exists():
        source.mkdir(parents=True, exist_ok=True)
        archive = subprocess.run(["git", "-C", str(ROOT), "archive", revision], check=True,
                                 stdout=subprocess.PIPE).stdout
        subprocess.run(["tar", "-x", "-C", str(source)], input=archive, check=True)
    return source


def compile_program(source, output, include, build):
    if output.exists() and output.stat().st_mtime > max(
            source.stat().st_mtime, (build / "libhwsuite.a").stat().st_mtime):
        return
    run_checked(["g++", "-std=c++20", "-O2", "-I", include, source, "-o", output,
                 build / "libhwsuite_main.a", build / "libhwsuite.a", "-static"])


def compile_gtest(source, output):
    if output.exists() and output.stat().st_mtime > source.stat().st_mtime:
        return
    run_checked(["g++", "-std=c++20", "-O2", source, "-o", output, "-lgtest_main", "-lgtest",
                 "-pthread"])


# Measuring.

def environment():
    return {"PATH": "/usr/bin:/bin", "HOME": str(WORK), "UNSTABLE_OPTIONS_ALLOWED": "1"}


def wall(command, expect_status=0):
    start = time.perf_counter()
    result = subprocess.run(command, env=environment(), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != expect_status:
        raise SystemExit(f"{command[0]} ended with {result.returncode}:\n"
                         f"{result.stdout.decode()[-2000:]}{result.stderr.decode()[-2000:]}")
    return elapsed


def median_walls(commands, repeats):
    """The median wall time of each command, run alternately `repeats` times."""
    times = {name: [] for name in commands}
    for _ in range(repeats):
        for name, command in commands.items():
            times[name].append(wall(command))
    return {name: statistics.median(values) for name, values in times.items()}


def instructions(command):
    """callgrind's instruction total of `command` and of every process it forks."""
    out = WORK / "callgrind"
    out.mkdir(exist_ok=True)
    for old in out.iterdir():
        old.unlink()
    subprocess.run(["valgrind", "--tool=callgrind", "--trace-children=yes",
                    f"--callgrind-out-file={out}/cg.%p", *map(str, command)],
                   env=environment(), check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    total = 0
    for path in out.iterdir():
        for line in path.read_text().splitlines():
            if line.startswith("totals:") or line.startswith("summary:"):
                total += int(line.split()[1])
                break
    return total


def table(rows):
    print("| goal | measured | against | ratio (unrounded) | goal | verdict |")
    print("|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeats", type=int, default=11)
    parser.add_argument("--baseline", default=None)
    parser.add_argument("--skip", action="append", default=[], choices=["1", "2", "3"])
    options = parser.parse_args()
    WORK.mkdir(parents=True, exist_ok=True)

    this_build = WORK / "harness"
    build_harness(ROOT, this_build)
    include = ROOT / "include"
    sources = {"sections": sections_source(), "plain": plain_source(),
               "deaths": deaths_source(), "gtest_deaths": gtest_deaths_source()}
    for name, text in sources.items():
        write_if_changed(WORK / f"{name}.cpp", text)
    needed = {"sections": "1", "plain": "12", "deaths": "3"}
    for name, goals in needed.items():
        if any(goal not in options.skip for goal in goals):
            compile_program(WORK / f"{name}.cpp", WORK / name, include, this_build)
    rows = []
    in_process = ["-Z", "unstable-options", "--force-run-in-process"]

    if "1" not in options.skip:
        for label, extra in (("workers, --test-threads 2", ["--test-threads", "2"]),
                             ("in process", in_process)):
            times = median_walls({"sections": [WORK / "sections", *extra],
                                  "plain": [WORK / "plain", *extra]}, options.repeats)
            ratio = times["sections"] / times["plain"]
            rows.append([f"1. 1,000 tests x 10 sections, {label}, wall (median of "
                         f"{options.repeats})", f"{times['sections'] * 1000:.1f} ms",
                         f"10,000 tests {times['plain'] * 1000:.1f} ms", repr(ratio), "<= 1",
                         "met" if ratio <= 1 else "not met"])
        ours = instructions([WORK / "sections", *in_process])
        theirs = instructions([WORK / "plain", *in_process])
        rows.append(["1. 1,000 tests x 10 sections, in process, instructions", f"{ours:,}",
                     f"10,000 tests {theirs:,}", repr(ours / theirs), "<= 1",
                     "met" if ours <= theirs else "not met"])

    if "2" not in options.skip:
        revision = options.baseline or subprocess.run(
            ["git", "-C", str(ROOT), "merge-base", "HEAD", "main"], check=True,
            stdout=subprocess.PIPE, text=True).stdout.strip()[:7]
        base_source = baseline_source(revision)
        base_build = WORK / f"harness-{revision}"
        build_harness(base_source, base_build)
        compile_program(WORK / "plain.cpp", WORK / f"plain-{revision}", base_source / "include",
                        base_build)
        empty = WORK / "empty.cpp"
        write_if_changed(empty, "#include <hwsuite/hwsuite.h>\n")
        compile_program(empty, WORK / "empty", include, this_build)
        compile_program(empty, WORK / f"empty-{revision}", base_source / "include", base_build)
        for label, extra in (("in process", in_process), ("workers, --test-threads 1",
                                                          ["--test-threads", "1"])):
            ours = instructions([WORK / "plain", *extra]) - instructions([WORK / "empty", *extra])
            theirs = (instructions([WORK / f"plain-{revision}", *extra])
                      - instructions([WORK / f"empty-{revision}", *extra]))
            per_test, base_per_test = ours / 10000, theirs / 10000
            ratio = per_test / base_per_test
            rows.append([f"2. a passing test without sections, {label}, instructions per test "
                         "(10,000 tests less the empty program)", f"{per_test:,.1f}",
                         f"{revision} {base_per_test:,.1f}",
                         f"{ratio!r} ({(ratio - 1) * 100:+.3f} %)", "within 1 %",
                         "met" if ratio <= 1.01 else "not met"])

    if "3" not in options.skip:
        compile_gtest(WORK / "gtest_deaths.cpp", WORK / "gtest_deaths")
        for label, extra in (("workers, --test-threads 1", ["--test-threads", "1"]),
                             ("in process", in_process)):
            times = median_walls({"deaths": [WORK / "deaths", *extra],
                                  "gtest": [WORK / "gtest_deaths"]}, max(3, options.repeats // 2))
            ratio = times["gtest"] / times["deaths"]
            rows.append([f"3. 1,000 passing death tests, {label}, wall (median of "
                         f"{max(3, options.repeats // 2)})", f"{times['deaths'] * 1000:.0f} ms",
                         f"GoogleTest EXPECT_DEATH (default style) {times['gtest'] * 1000:.0f} ms",
                         f"{ratio!r} faster", ">= 3", "met" if ratio >= 3 else "not met"])

    log("load average", " ".join(f"{value:.2f}" for value in os.getloadavg()))
    table(rows)


if __name__ == "__main__":
    main()
