#!/usr/bin/env python3
"""Measures the goals of test cases against GoogleTest and the empty build's start-up.

One command builds what it needs under build/bench-cases/ and prints one table:

1. Run: 10,000 trivial passing tests (bench/generate_cases.py) in one executable, hwsuite
   (linked against hwsuite::main as installed from this tree, default settings plus
   `--test-threads 2`) beside GoogleTest (GTest::gtest_main), both built at -O2. Each runs
   --run-repeats times, the two alternately, with standard output a pipe read to its end; the
   figure is the median wall time of each, and the goal is hwsuite's median at most
   GoogleTest's.
2. Compile: one generated file of 1,000 tests (the first file of the run's sources) for each,
   `g++ -std=c++20 -O0 -c` and `-O2`, --compile-runs times each, alternately; the goal is
   GoogleTest's median wall time at least 5 times hwsuite's. The compiler's CPU time (user
   plus system) is shown beside it, as it depends less on the machine's load.
4. Checks: the same for a file of 1,000 tests with three checks each (HW_ASSERT_EQ,
   HW_CHECK_LT and HW_ASSERT_NEAR; ASSERT_EQ, EXPECT_LT and ASSERT_NEAR); the goal is
   GoogleTest's median wall time at least 10 times hwsuite's, at -O0 and at -O2.
3. Start-up: callgrind's instruction total of the `hwsuite` executable (empty list) from this
   tree against the same program from commit 6889790 (taken with `git archive`: the last commit
   with the start-up work and without test cases), both from a plain `cmake -S . -B DIR`
   (static, -O2), for a run, --list and --help with no TERM and standard output a pipe. The
   goal is each total within 2 % of the earlier one.

Every verdict comes from the unrounded ratio. Usage:
  python3 bench/test_cases.py [--run-repeats N] [--compile-runs N] [--no-build] [--jobs N]
Not part of the CI's pass or fail; the machine's load average is printed with the results.
"""

import argparse
import os
import pathlib
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import generate_cases  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
WORK = ROOT / "build" / "bench-cases"
AFTER = WORK / "after"            # this tree, plain configure
PREFIX = WORK / "prefix"          # this tree, installed
BEFORE_SOURCE = WORK / "before-source"
BEFORE = WORK / "before"          # commit 6889790, plain configure
CASES = WORK / "cases"            # generated sources and their CMake project
CASES_BUILD = WORK / "cases-build"
BEFORE_COMMIT = "6889790"

CASES_PROJECT = """\
cmake_minimum_required(VERSION 3.25)
project(hwsuite_bench_cases LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
find_package(hwsuite CONFIG REQUIRED)
find_package(GTest REQUIRED)
file(GLOB hwsuite_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/hwsuite_cases_*.cpp)
file(GLOB gtest_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/gtest_cases_*.cpp)
add_executable(hwsuite_cases ${hwsuite_sources})
target_link_libraries(hwsuite_cases PRIVATE hwsuite::main)
add_executable(gtest_cases ${gtest_sources})
target_link_libraries(gtest_cases PRIVATE GTest::gtest_main)
"""


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


def run_checked(command, **kwargs):
    """Runs a build step; its output goes to standard error, so that the table stands alone."""
    log("$", " ".join(str(part) for part in command))
    kwargs.setdefault("stdout", sys.stderr)
    subprocess.run([str(part) for part in command], check=True, **kwargs)


def load():
    return "{:.2f} {:.2f} {:.2f}".format(*os.getloadavg())


def small_environment(home):
    """What every measured program gets: no TERM, no test-framework variables."""
    return {"PATH": "/usr/bin:/bin", "HOME": home}


# Building.

def configure_and_build(source, build, jobs, target=None, extra=()):
    run_checked(["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DBUILD_TESTING=OFF",
                 *extra], stdout=subprocess.DEVNULL)
    command = ["cmake", "--build", build, "-j", str(jobs)]
    if target:
        command += ["--target", target]
    run_checked(command)


def build_all(options):
    WORK.mkdir(parents=True, exist_ok=True)
    # This tree: the hwsuite executable, the libraries, and the installed package.
    configure_and_build(ROOT, AFTER, options.jobs)
    run_checked(["cmake", "--install", AFTER, "--prefix", PREFIX], stdout=subprocess.DEVNULL)
    # The commit before test cases, from this repository's own history.
    if not (BEFORE_SOURCE / "CMakeLists.txt").exists():
        BEFORE_SOURCE.mkdir(parents=True, exist_ok=True)
        archive = subprocess.run(["git", "-C", str(ROOT), "archive", BEFORE_COMMIT],
                                 check=True, stdout=subprocess.PIPE).stdout
        subprocess.run(["tar", "-x", "-C", str(BEFORE_SOURCE)], input=archive, check=True)
    # That commit's plain configure was neither static nor optimised: ask for what the release
    # build was.
    configure_and_build(BEFORE_SOURCE, BEFORE, options.jobs, target="hwsuite",
                        extra=["-DCMAKE_BUILD_TYPE=Release", "-DHWSUITE_STATIC=ON"])
    # The generated tests, against the installed package and GoogleTest, at -O2.
    generate_cases.generate(CASES, options.count, options.per_file)
    generate_cases.write_if_changed(CASES / "CMakeLists.txt", CASES_PROJECT)
    configure_and_build(CASES, CASES_BUILD, options.jobs,
                        extra=["-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_FLAGS_RELEASE=-O2",
                               f"-DCMAKE_PREFIX_PATH={PREFIX}"])


# Goal 1: the run.

def timed_pipe_run(command, env):
    """Wall time of one run whose standard output is a pipe read to its end; and its output."""
    start = time.perf_counter()
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"{command} failed with status {result.returncode}:\n"
                 + result.stderr.decode(errors="replace")[-2000:])
    return elapsed, result.stdout


def check_run_output(name, output, count):
    """Stops unless the run reports every test as passed (so that a broken build is not timed)."""
    text = output.decode(errors="replace")
    if name == "hwsuite":
        found = re.search(r"test result: ok\. (\d+) passed; 0 failed", text)
    else:
        found = re.search(r"\[  PASSED  \] (\d+) tests?\.", text)
    if not found or int(found.group(1)) != count:
        sys.exit(f"the {name} run did not pass {count} tests:\n{text[-2000:]}")


def run_commands():
    return {
        "hwsuite": [str(CASES_BUILD / "hwsuite_cases"), "--test-threads", "2"],
        "GoogleTest": [str(CASES_BUILD / "gtest_cases")],
    }


def measure_run(options, env):
    programs = run_commands()
    for name, command in programs.items():  # warm the page cache, and check the output
        _, output = timed_pipe_run(command, env)
        check_run_output(name, output, options.count)
    times = {name: [] for name in programs}
    order = list(programs)
    for repeat in range(options.run_repeats):
        for name in (order if repeat % 2 == 0 else order[::-1]):
            elapsed, _ = timed_pipe_run(programs[name], env)
            times[name].append(elapsed)
    return times


def count_system_calls(options, env):
    """Per program, the system calls of one run of all its processes (strace -f -c), by name:
    not timed, it shows where a run's time goes."""
    counts = {}
    for name, command in run_commands().items():
        with tempfile.NamedTemporaryFile(prefix="hwsuite-bench-strace-") as summary:
            subprocess.run(["strace", "-f", "-c", "-o", summary.name] + command, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           stdin=subprocess.DEVNULL, check=True)
            calls = {}
            for line in pathlib.Path(summary.name).read_text().splitlines():
                fields = line.split()
                if len(fields) >= 5 and fields[0][0].isdigit() and fields[-1] != "total":
                    calls[fields[-1]] = int(fields[3])
            counts[name] = calls
    return counts


def system_call_summary(counts, test_count):
    lines = []
    for name, calls in counts.items():
        per_test = sorted(((count, call) for call, count in calls.items()
                           if count >= test_count // 2), reverse=True)
        listed = ", ".join(f"{call} {count:,}" for count, call in per_test)
        lines.append(f"- {name}: {sum(calls.values()):,} system calls; the ones made at least "
                     f"once per two tests: {listed}")
    return "\n".join(lines)


# Goal 2: compiling 1,000 tests.

def timed_compile(source, level, include, output, standard="20"):
    """(wall seconds, CPU seconds of the compiler and its children) of one compilation."""
    command = ["g++", f"-std=c++{standard}", level, "-c", str(source), "-o", str(output)]
    if include:
        command[1:1] = ["-I", str(include)]
    before = os.times()
    start = time.perf_counter()
    subprocess.run(command, check=True)
    wall = time.perf_counter() - start
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system -
                                                          before.children_system)
    return wall, cpu


def checks_files(count):
    """The two generated files of goal 4, written when their text changed."""
    CASES.mkdir(parents=True, exist_ok=True)
    ours, theirs = generate_cases.checks_sources(count)
    return (generate_cases.write_if_changed(CASES / "hwsuite_checks.cpp", ours),
            generate_cases.write_if_changed(CASES / "gtest_checks.cpp", theirs))


def measure_compile(options, checks=False):
    if checks:
        ours, theirs = checks_files(options.per_file)
        sources = {"hwsuite": (ours, ROOT / "include"), "GoogleTest": (theirs, None)}
    else:
        sources = {
            "hwsuite": (CASES / "hwsuite_cases_00.cpp", ROOT / "include"),
            "GoogleTest": (CASES / "gtest_cases_00.cpp", None),
        }
    results = {}
    with tempfile.TemporaryDirectory(prefix="hwsuite-bench-compile-") as scratch:
        for level in ("-O0", "-O2"):
            walls = {name: [] for name in sources}
            cpus = {name: [] for name in sources}
            order = list(sources)
            for repeat in range(options.compile_runs):
                for name in (order if repeat % 2 == 0 else order[::-1]):
                    source, include = sources[name]
                    wall, cpu = timed_compile(source, level, include,
                                              pathlib.Path(scratch) / "out.o")
                    walls[name].append(wall)
                    cpus[name].append(cpu)
            results[level] = (walls, cpus)
    return results


# Goal 3: the empty executable's start-up.

def instructions(binary, arguments, env):
    """Callgrind's total for one run, and what it wrote. Each program runs as ./hwsuite from
    its own directory, so that both print the same program name in their usage line."""
    result = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", "./" + binary.name]
        + arguments, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
        stdin=subprocess.DEVNULL, cwd=binary.parent)
    if result.returncode != 0:
        sys.exit(f"{binary} {arguments} failed under callgrind:\n"
                 + result.stderr.decode(errors="replace"))
    match = re.search(rb"Collected : (\d+)", result.stderr)
    if not match:
        sys.exit("no instruction count from callgrind:\n" + result.stderr.decode(errors="replace"))
    return int(match.group(1)), result.stdout


def measure_startup(env):
    rows = []
    for label, arguments in (("run", []), ("--list", ["--list"]), ("--help", ["--help"])):
        ours, our_output = instructions(AFTER / "hwsuite", arguments, env)
        theirs, their_output = instructions(BEFORE / "hwsuite", arguments, env)
        rows.append((label, ours, theirs, our_output == their_output))
    return rows


# Reporting.

def machine_facts():
    facts = []
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            model = next(line.split(":", 1)[1].strip() for line in cpuinfo
                         if line.startswith("model name"))
    except (OSError, StopIteration):
        model = platform.processor() or "unknown"
    facts.append(f"{model}, {os.cpu_count()} cores")
    facts.append(f"Linux {platform.release()}, glibc {platform.libc_ver()[1]}")

    def first_line(command):
        try:
            return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  check=False).stdout.decode().splitlines()[0].strip()
        except (OSError, IndexError):
            return "unknown"

    facts.append(first_line(["g++", "--version"]))
    facts.append("GoogleTest " + first_line(["dpkg-query", "-W", "-f", "${Version}",
                                             "libgtest-dev"]))
    facts.append(first_line(["valgrind", "--version"]))
    return facts


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--run-repeats", type=int, default=101,
                        help="runs of each 10,000-test program (default 101)")
    parser.add_argument("--compile-runs", type=int, default=5,
                        help="compilations of each 1,000-test file per level (default 5)")
    parser.add_argument("--count", type=int, default=10_000, help="tests in the run")
    parser.add_argument("--per-file", type=int, default=1_000,
                        help="tests per generated file, and in the compiled file")
    parser.add_argument("--jobs", type=int, default=2, help="parallel jobs of each build")
    parser.add_argument("--no-build", action="store_true", help="use the existing builds")
    parser.add_argument("--skip", action="append", default=[], choices=["run", "compile",
                        "startup", "checks"], help="leave out a goal (repeatable)")
    options = parser.parse_args()

    for tool in ("cmake", "ninja", "g++", "git", "valgrind"):
        if not shutil.which(tool):
            sys.exit(f"the benchmark needs {tool}")
    if not options.no_build:
        build_all(options)

    loads = [f"start {load()}"]
    rows = []
    verdicts = []
    notes = []
    with tempfile.TemporaryDirectory(prefix="hwsuite-bench-home-") as home:
        env = small_environment(home)
        if "run" not in options.skip:
            log(f"timing the run, {options.run_repeats} times each")
            times = measure_run(options, env)
            ours = statistics.median(times["hwsuite"])
            theirs = statistics.median(times["GoogleTest"])
            ratio = ours / theirs
            met = ratio <= 1.0
            verdicts.append(met)
            rows.append([
                f"1. run {options.count:,} tests, stdout a pipe (median of "
                f"{options.run_repeats})",
                f"{ours * 1000:.1f} ms (min {min(times['hwsuite']) * 1000:.1f})",
                f"GoogleTest {theirs * 1000:.1f} ms (min "
                f"{min(times['GoogleTest']) * 1000:.1f})",
                f"{ratio!r}", "<= 1", "met" if met else "NOT MET"])
            loads.append(f"after the run {load()}")
            if shutil.which("strace"):
                notes.append("System calls of one run, all processes (strace -f -c):\n"
                             + system_call_summary(count_system_calls(options, env),
                                                   options.count))
        if "compile" not in options.skip:
            log(f"timing compilations, {options.compile_runs} times each")
            for level, (walls, cpus) in measure_compile(options).items():
                ours = statistics.median(walls["hwsuite"])
                theirs = statistics.median(walls["GoogleTest"])
                ratio = theirs / ours
                cpu_ratio = statistics.median(cpus["GoogleTest"]) / statistics.median(
                    cpus["hwsuite"])
                met = ratio >= 5.0
                verdicts.append(met)
                rows.append([
                    f"2. compile {options.per_file:,} tests, g++ {level} (median of "
                    f"{options.compile_runs})",
                    f"{ours:.3f} s (CPU {statistics.median(cpus['hwsuite']):.3f} s)",
                    f"GoogleTest {theirs:.3f} s (CPU "
                    f"{statistics.median(cpus['GoogleTest']):.3f} s)",
                    f"{ratio!r} faster (CPU {cpu_ratio:.2f})", ">= 5", "met" if met else "NOT MET"])
            loads.append(f"after compiling {load()}")
        if "checks" not in options.skip:
            log(f"timing compilations of checks, {options.compile_runs} times each")
            for level, (walls, cpus) in measure_compile(options, checks=True).items():
                ours = statistics.median(walls["hwsuite"])
                theirs = statistics.median(walls["GoogleTest"])
                ratio = theirs / ours
                cpu_ratio = statistics.median(cpus["GoogleTest"]) / statistics.median(
                    cpus["hwsuite"])
                met = ratio >= 10.0
                verdicts.append(met)
                rows.append([
                    f"4. compile {options.per_file:,} tests x 3 checks, g++ {level} (median of "
                    f"{options.compile_runs})",
                    f"{ours:.3f} s (CPU {statistics.median(cpus['hwsuite']):.3f} s)",
                    f"GoogleTest {theirs:.3f} s (CPU "
                    f"{statistics.median(cpus['GoogleTest']):.3f} s)",
                    f"{ratio!r} faster (CPU {cpu_ratio:.2f})", ">= 10",
                    "met" if met else "NOT MET"])
            loads.append(f"after compiling checks {load()}")
        if "startup" not in options.skip:
            log("counting instructions under callgrind")
            for label, ours, theirs, same_bytes in measure_startup(env):
                ratio = ours / theirs
                met = abs(ratio - 1.0) <= 0.02
                verdicts.append(met)
                rows.append([
                    f"3. empty `hwsuite` {label}, instructions"
                    + ("" if same_bytes else " (OUTPUT DIFFERS)"),
                    f"{ours:,}", f"{BEFORE_COMMIT} {theirs:,}",
                    f"{ratio!r} ({(ratio - 1) * 100:+.3f} %)", "within 2 %",
                    "met" if met else "NOT MET"])

    print()
    print("Machine: " + "; ".join(machine_facts()))
    print("Load average (1, 5, 15 min): " + "; ".join(loads))
    print()
    print(table(["goal", "hwsuite", "peer", "ratio (unrounded)", "goal", "verdict"], rows))
    for note in notes:
        print()
        print(note)
    return 0 if all(verdicts) else 1


if __name__ == "__main__":
    sys.exit(main())
