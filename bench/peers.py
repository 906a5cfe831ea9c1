#!/usr/bin/env python3
"""Measures hwsuite beside GoogleTest, Catch2 and doctest, built from the same generated tests.

One command builds what it needs under build/bench-peers/ (this tree installed with a plain
configure, the empty program of an earlier commit, and the test programs of every framework at
-O2, linked statically) and prints one table. The cases (`--only NAME`, repeatable):

  trivial       1,000, 10,000 and 100,000 trivial passing tests (`--sizes`): hwsuite with
                `--test-threads 1` (workers, capture on) and `--force-run-in-process`, each
                peer in its own process. Wall and CPU time, goal: at most the best peer's.
  instructions  callgrind's instructions per test of the same hwsuite runs, the harness and
                the workers apart and together, and in process. Goal: flat within 5 % from
                the smallest size to the largest; the harness at most 1,000 per test.
  output        100 tests printing 1 MiB each and 1,000 printing 1 KiB each (one fwrite per
                test), and 100 printing 1 MiB each in 1,024 fputs of a 1 KiB line. Goal: at
                most the best peer's wall time.
  failing       1,000 tests, 500 failing a comparison. Goal: at most the best peer's wall.
  junit         10,000 trivial tests, each framework's JUnit reporter. Goal: at most the best
                peer's wall time.
  memory        peak resident memory (ru_maxrss, bench/peak_rss.c) of the 10,000-test run.
                Goal: at most the best peer's.
  compile       g++ -c of 1,000 trivial tests and of 1,000 tests x 3 checks, -O0 and -O2.
                Goal: the best peer's wall time at least 10 times hwsuite's.
  startup       callgrind's instructions of the empty `hwsuite` program (run, --list, --help)
                against commit 64f94e3. Goal: within 2 %.

Every timed program runs --repeats times, all of a case's programs interleaved (the order
rotates each round), standard input /dev/null, standard output a pipe read to its end,
standard error a file, environment PATH and HOME only (and UNSTABLE_OPTIONS_ALLOWED=1 where
hwsuite needs its gate). Figures are medians; CPU time is user plus system time of the
process and all its waited-for children (wait4). Every verdict comes from the unrounded ratio.

The peers' 100,000 tests are registered at run time (generate_cases.REGISTERED), with the
same names and check, rather than compiled from 100,000 declarations; hwsuite's are declared.
A peer whose package (libgtest-dev, catch2, doctest-dev) is missing is left out with a note.

Usage: python3 bench/peers.py [--only CASE] [--sizes 1000,10000] [--repeats N]
                              [--compile-runs N] [--no-build] [--jobs N]
Not part of the CI's pass or fail; the machine's load average is printed with the results.
"""

import argparse
import os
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
import test_cases  # noqa: E402
from test_cases import load, log  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
WORK = ROOT / "build" / "bench-peers"
TREE = WORK / "tree"              # this tree, plain configure
PREFIX = WORK / "prefix"          # this tree, installed
BEFORE_SOURCE = WORK / "before-source"
BEFORE = WORK / "before"          # the reference commit's empty program
SOURCES = WORK / "cases"          # generated sources and their CMake project
PROGRAMS = WORK / "cases-build"
PEAK_RSS = WORK / "peak_rss"
STARTUP_COMMIT = "64f94e3"

CASES = ("trivial", "instructions", "output", "failing", "junit", "memory", "compile",
         "startup")
SIZES = (1_000, 10_000, 100_000)
PER_FILE = 1_000

NAMES = {"hwsuite": "hwsuite", "gtest": "GoogleTest", "catch2": "Catch2", "doctest": "doctest"}
PACKAGES = {"gtest": "libgtest-dev", "catch2": "catch2", "doctest": "doctest-dev"}
HEADERS = {"gtest": "/usr/include/gtest/gtest.h", "catch2": "/usr/include/catch2/catch.hpp",
           "doctest": "/usr/include/doctest/doctest.h"}
LINK = {"hwsuite": "hwsuite::main", "gtest": "GTest::gtest_main",
        "catch2": "Catch2::Catch2WithMain", "doctest": "bench_doctest_main"}
FIND = {"hwsuite": "find_package(hwsuite CONFIG REQUIRED)", "gtest": "find_package(GTest REQUIRED)",
        "catch2": "find_package(Catch2 REQUIRED)",
        "doctest": "find_package(doctest REQUIRED)\n"
                   "add_library(bench_doctest_main OBJECT doctest_main.cpp)\n"
                   "target_link_libraries(bench_doctest_main PUBLIC doctest::doctest)"}
DOCTEST_MAIN = "#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN\n#include <doctest/doctest.h>\n"

GATE_ENV = {"UNSTABLE_OPTIONS_ALLOWED": "1"}
GATE_ARGS = ["-Zunstable-options"]
WORKERS = ["--test-threads", "1"]
IN_PROCESS = GATE_ARGS + ["--force-run-in-process"]

# Output cases: (kind, tests, bytes per test).
OUTPUT_CASES = (("output_1mib", 100, 1 << 20), ("output_1kib", 1_000, 1 << 10),
                ("output_1mib_pieces", 100, 1 << 20))
OUTPUT_TITLES = {"output_1mib": "1 MiB each in one write", "output_1kib": "1 KiB each",
                 "output_1mib_pieces": "1 MiB each in 1,024 fputs of 1 KiB"}
FAILING_COUNT = 1_000


# Peers.

def available_peers():
    """The peers whose package is installed; a note for each one that is not."""
    peers = []
    for peer, header in HEADERS.items():
        if pathlib.Path(header).exists():
            peers.append(peer)
        else:
            print(f"note: {NAMES[peer]} left out: its package {PACKAGES[peer]} is not installed "
                  f"(apt-get install {PACKAGES[peer]})", file=sys.stderr)
    return peers


def package_version(package):
    result = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    return result.stdout.decode().strip() or "unknown"


# Programs: target names, and what each case needs.

def trivial_target(framework, size):
    if framework != "hwsuite" and size > 10_000:
        return f"{framework}_registered_{size}"
    return f"{framework}_trivial_{size}"


def needed_targets(options, frameworks):
    targets = set()
    cases = options.only
    for size in options.sizes:
        if "trivial" in cases:
            targets.update(trivial_target(framework, size) for framework in frameworks)
        if "instructions" in cases:
            targets.add(trivial_target("hwsuite", size))
    if "trivial" in cases and 10_000 in options.sizes:
        # The peers' 10,000 both ways, which shows what registering at run time changes.
        targets.update(f"{peer}_registered_10000" for peer in frameworks if peer != "hwsuite")
    if "output" in cases:
        targets.update(f"{framework}_{kind}" for framework in frameworks
                       for kind, _, _ in OUTPUT_CASES)
    if "failing" in cases:
        targets.update(f"{framework}_failing" for framework in frameworks)
    if "junit" in cases or "memory" in cases:
        targets.update(f"{framework}_trivial_10000" for framework in frameworks)
    return sorted(targets)


def cmake_project(frameworks):
    """The CMake project of every program (each built only when asked for by name)."""
    lines = ["cmake_minimum_required(VERSION 3.25)",
             "project(hwsuite_bench_peers LANGUAGES CXX)",
             "set(CMAKE_CXX_STANDARD 20)",
             "set(CMAKE_CXX_STANDARD_REQUIRED ON)",
             "set(CMAKE_EXE_LINKER_FLAGS \"${CMAKE_EXE_LINKER_FLAGS} -static\")", ""]
    for framework in frameworks:
        link = LINK[framework]
        lines.append(FIND[framework])

        def objects(name, files):
            lines.append(f"add_library({name} OBJECT {' '.join(files)})")
            lines.append(f"target_link_libraries({name} PRIVATE {link})")

        def program(name, *parts):
            lines.append(f"add_executable({name} EXCLUDE_FROM_ALL)")
            lines.append(f"target_link_libraries({name} PRIVATE {' '.join(parts)} {link})")

        last = SIZES[-1] // PER_FILE if framework == "hwsuite" else 10
        trivial = [f"{framework}_trivial_{index:02d}.cpp" for index in range(last)]
        objects(f"{framework}_trivial_a", trivial[:1])
        objects(f"{framework}_trivial_b", trivial[1:10])
        program(f"{framework}_trivial_1000", f"{framework}_trivial_a")
        program(f"{framework}_trivial_10000", f"{framework}_trivial_a", f"{framework}_trivial_b")
        if framework == "hwsuite":
            objects("hwsuite_trivial_c", trivial[10:])
            program("hwsuite_trivial_100000", "hwsuite_trivial_a", "hwsuite_trivial_b",
                    "hwsuite_trivial_c")
        else:
            for size in (10_000, 100_000):
                name = f"{framework}_registered_{size}"
                lines.append(f"add_executable({name} EXCLUDE_FROM_ALL "
                             f"{framework}_registered.cpp)")
                lines.append(f"target_compile_definitions({name} PRIVATE BENCH_COUNT={size})")
                lines.append(f"target_link_libraries({name} PRIVATE {link})")
        for kind in [kind for kind, _, _ in OUTPUT_CASES] + ["failing"]:
            lines.append(f"add_executable({framework}_{kind} EXCLUDE_FROM_ALL "
                         f"{framework}_{kind}_00.cpp)")
            lines.append(f"target_link_libraries({framework}_{kind} PRIVATE {link})")
        lines.append("")
    return "\n".join(lines)


def generate_sources(frameworks):
    SOURCES.mkdir(parents=True, exist_ok=True)
    for framework in frameworks:
        count = SIZES[-1] if framework == "hwsuite" else 10_000
        generate_cases.generate_peers(SOURCES, framework, "trivial", count, PER_FILE)
        for kind, tests, _ in OUTPUT_CASES:
            generate_cases.generate_peers(SOURCES, framework, kind, tests, PER_FILE)
        generate_cases.generate_peers(SOURCES, framework, "failing", FAILING_COUNT, PER_FILE)
        generate_cases.write_if_changed(SOURCES / f"{framework}_checks.cpp",
                                        generate_cases.peer_checks_source(framework, PER_FILE))
        if framework != "hwsuite":
            generate_cases.write_if_changed(SOURCES / f"{framework}_registered.cpp",
                                            generate_cases.REGISTERED[framework])
    generate_cases.write_if_changed(SOURCES / "doctest_main.cpp", DOCTEST_MAIN)
    generate_cases.write_if_changed(SOURCES / "CMakeLists.txt", cmake_project(frameworks))


# Building: one build at a time, niced, so that the machine's other users keep their share.

NICE = ["nice", "-n", "10"]


def configure_and_build(source, build, jobs, targets=None, extra=()):
    test_cases.run_checked(NICE + ["cmake", "-S", source, "-B", build, "-G", "Ninja",
                                   "-DBUILD_TESTING=OFF", *extra], stdout=subprocess.DEVNULL)
    command = NICE + ["cmake", "--build", build, "-j", str(jobs)]
    if targets:
        command += ["--target", *targets]
    test_cases.run_checked(command)


def build(options, frameworks):
    WORK.mkdir(parents=True, exist_ok=True)
    configure_and_build(ROOT, TREE, options.jobs)
    test_cases.run_checked(["cmake", "--install", TREE, "--prefix", PREFIX],
                           stdout=subprocess.DEVNULL)
    if "startup" in options.only:
        if not (BEFORE_SOURCE / "CMakeLists.txt").exists():
            BEFORE_SOURCE.mkdir(parents=True, exist_ok=True)
            archive = subprocess.run(["git", "-C", str(ROOT), "archive", STARTUP_COMMIT],
                                     check=True, stdout=subprocess.PIPE).stdout
            subprocess.run(["tar", "-x", "-C", str(BEFORE_SOURCE)], input=archive, check=True)
        configure_and_build(BEFORE_SOURCE, BEFORE, options.jobs, targets=["hwsuite"])
    if "memory" in options.only:
        test_cases.run_checked(["gcc", "-O2", "-static", "-o", PEAK_RSS,
                                ROOT / "bench" / "peak_rss.c"])
    generate_sources(frameworks)
    targets = needed_targets(options, frameworks)
    if targets:
        configure_and_build(SOURCES, PROGRAMS, options.jobs, targets=targets,
                            extra=["-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_FLAGS_RELEASE=-O2",
                                   f"-DCMAKE_PREFIX_PATH={PREFIX}"])


# Running.

class Program:
    """One measured command: `framework` names its summary's format."""

    def __init__(self, label, framework, arguments, target, extra_env=None):
        self.label = label
        self.framework = framework
        self.command = [str(PROGRAMS / target)] + arguments
        self.extra_env = extra_env or {}


def spawn(command, env, stderr_file, keep_output):
    """Runs a command with standard output a pipe read to its end; returns
    (wall seconds, CPU seconds, status, output or its size)."""
    stderr_file.seek(0)
    stderr_file.truncate()
    read_end, write_end = os.pipe()
    actions = [(os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
               (os.POSIX_SPAWN_DUP2, write_end, 1),
               (os.POSIX_SPAWN_DUP2, stderr_file.fileno(), 2)]
    buffer = bytearray(1 << 20)
    kept = []
    size = 0
    start = time.perf_counter()
    pid = os.posix_spawn(command[0], command, env, file_actions=actions)
    os.close(write_end)
    while True:
        count = os.readv(read_end, [buffer])
        if count == 0:
            break
        size += count
        if keep_output:
            kept.append(bytes(buffer[:count]))
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    os.close(read_end)
    return (wall, usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status),
            b"".join(kept) if keep_output else size)


def environment(home, extra):
    return {"PATH": "/usr/bin:/bin", "HOME": home, **extra}


def summary_counts(framework, text):
    """(passed, failed) from a run's summary, or None."""
    # Catch2 leaves out "| N failed" when nothing failed.
    patterns = {
        "hwsuite": r"test result: \w+\. (\d+) passed; (\d+) failed",
        "doctest": r"test cases: *\d+ \| *(\d+) passed \| *(\d+) failed",
        "catch2": r"test cases: *\d+ \| *(\d+) passed(?: \| *(\d+) failed)?",
    }
    if framework == "catch2":
        everything = re.search(r"All tests passed \(\d+ assertions? in (\d+) test cases?\)", text)
        if everything:
            return int(everything.group(1)), 0
    if framework == "gtest":
        passed = re.search(r"\[  PASSED  \] (\d+) tests?\.", text)
        failed = re.search(r"\[  FAILED  \] (\d+) tests?, listed below", text)
        if not passed:
            return None
        return int(passed.group(1)), int(failed.group(1)) if failed else 0
    found = re.search(patterns[framework], text)
    return (int(found.group(1)), int(found.group(2) or 0)) if found else None


def check_program(program, home, stderr_file, passed, failed, junit=False, output_bytes=0):
    """Runs a program once, untimed, and stops the benchmark unless it did what it should:
    so that a broken build is never timed."""
    env = environment(home, program.extra_env)
    _, _, status, output = spawn(program.command, env, stderr_file, keep_output=True)
    stderr_file.seek(0)
    errors = stderr_file.read().decode(errors="replace")
    text = output.decode(errors="replace")
    problem = None
    if (status != 0) != (failed > 0):
        problem = f"exit status {status}"
    elif junit:
        document = text
        if program.framework == "gtest":
            document = (pathlib.Path(home) / "report.xml").read_text()
        if document.count("<testcase ") != passed + failed:
            problem = f"{document.count('<testcase ')} testcase elements"
    else:
        counts = summary_counts(program.framework, text)
        if counts != (passed, failed):
            problem = f"summary {counts}"
        elif len(output) < output_bytes:
            problem = f"{len(output)} bytes written"
    if problem:
        sys.exit(f"{program.label} ({' '.join(program.command)}): {problem}, expected "
                 f"{passed} passed and {failed} failed\n--- output (end)\n{text[-3000:]}\n"
                 f"--- standard error\n{errors[-3000:]}")


def interleaved(programs, home, repeats, stderr_file):
    """{label: ([wall], [cpu])} of `repeats` rounds of every program, the order rotating."""
    times = {program.label: ([], []) for program in programs}
    for repeat in range(repeats):
        shift = repeat % len(programs)
        for program in programs[shift:] + programs[:shift]:
            wall, cpu, status, _ = spawn(program.command, environment(home, program.extra_env),
                                         stderr_file, keep_output=False)
            if status < 0:
                sys.exit(f"{program.label} ended by signal {-status}")
            times[program.label][0].append(wall)
            times[program.label][1].append(cpu)
    return times


# Reporting.

class Report:
    def __init__(self, peers):
        self.peers = peers
        self.rows = []
        self.verdicts = []
        self.notes = []

    def add(self, case, ours, theirs, ratio, goal, met, ratio_text=None):
        """A row: `theirs` maps each peer to its cell (missing peers get a dash)."""
        self.rows.append([case, ours] + [theirs.get(peer, "—") for peer in self.peers]
                         + [ratio_text if ratio_text is not None else repr(ratio), goal,
                            "—" if met is None else ("met" if met else "NOT MET")])
        if met is not None:
            self.verdicts.append(met)
        # Each row as soon as it is measured, so that a long run cut short keeps its figures.
        log("| " + " | ".join(self.rows[-1]) + " |")

    def table(self):
        header = (["case", "hwsuite"] + [NAMES[peer] for peer in self.peers]
                  + ["ratio (unrounded)", "goal", "verdict"])
        lines = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
        lines += ["| " + " | ".join(row) + " |" for row in self.rows]
        return "\n".join(lines)


def milliseconds(seconds):
    return f"{seconds * 1000:.1f} ms"


def timed_rows(report, title, times, ours_labels, peers, goal_factor, goal_text,
               cpu_goal=True):
    """Rows of wall time (and CPU time) of each hwsuite mode against the best peer."""
    for measure, index, with_goal in (("wall", 0, True), ("CPU", 1, cpu_goal)):
        medians = {label: statistics.median(values[index]) for label, values in times.items()}
        peer_medians = {peer: medians[NAMES[peer]] for peer in peers}
        best = min(peer_medians, key=peer_medians.get) if peer_medians else None
        cells = {peer: milliseconds(value) + (" (best)" if peer == best else "")
                 for peer, value in peer_medians.items()}
        for mode, label in ours_labels:
            ours = medians[label]
            if best is None:
                report.add(f"{title}, {mode}, {measure}", milliseconds(ours), cells, None, "—",
                           None, "no peer")
                continue
            ratio = ours / peer_medians[best]
            report.add(f"{title}, {mode}, {measure}", milliseconds(ours), cells, ratio,
                       goal_text if with_goal else "(shown)",
                       ratio <= goal_factor if with_goal else None)


def measure_trivial(options, report, peers, home, stderr_file):
    for size in options.sizes:
        programs = [
            Program("hwsuite workers", "hwsuite", WORKERS, trivial_target("hwsuite", size)),
            Program("hwsuite in process", "hwsuite", IN_PROCESS, trivial_target("hwsuite", size),
                    GATE_ENV),
        ] + [Program(NAMES[peer], peer, [], trivial_target(peer, size)) for peer in peers]
        for program in programs:
            check_program(program, home, stderr_file, size, 0)
        log(f"timing {size:,} trivial tests, {options.repeats} rounds")
        times = interleaved(programs, home, options.repeats, stderr_file)
        registered = " (peers registered at run time)" if size > 10_000 else ""
        timed_rows(report, f"{size:,} trivial tests{registered}", times,
                   [("`--test-threads 1`", "hwsuite workers"),
                    ("in process", "hwsuite in process")], peers, 1.0, "<= 1")
        if size == 10_000 and peers:
            declared = [Program(NAMES[peer], peer, [], f"{peer}_trivial_10000") for peer in peers]
            registered_programs = [Program(NAMES[peer] + " registered", peer, [],
                                           f"{peer}_registered_10000") for peer in peers]
            for program in registered_programs:
                check_program(program, home, stderr_file, size, 0)
            log(f"timing the peers' 10,000 tests declared and registered, {options.repeats} "
                "rounds")
            both = interleaved(declared + registered_programs, home, options.repeats,
                               stderr_file)
            cells = {}
            for peer in peers:
                as_declared = statistics.median(both[NAMES[peer]][0])
                as_registered = statistics.median(both[NAMES[peer] + " registered"][0])
                cells[peer] = (f"{milliseconds(as_registered)} / {milliseconds(as_declared)} "
                               f"= {as_registered / as_declared!r}")
            report.add("10,000 trivial tests, each peer registered at run time / declared, "
                       "wall", "—", cells, None, "(shown)", None, "per peer")


def measure_output(options, report, peers, home, stderr_file):
    for kind, tests, size in OUTPUT_CASES:
        programs = [
            Program("hwsuite workers", "hwsuite", WORKERS, f"hwsuite_{kind}"),
            Program("hwsuite in process", "hwsuite", IN_PROCESS, f"hwsuite_{kind}", GATE_ENV),
        ] + [Program(NAMES[peer], peer, [], f"{peer}_{kind}") for peer in peers]
        for program in programs:
            check_program(program, home, stderr_file, tests, 0,
                          output_bytes=0 if program.framework == "hwsuite" else tests * size)
        log(f"timing {tests:,} tests printing {size:,} bytes each, {options.repeats} rounds")
        times = interleaved(programs, home, options.repeats, stderr_file)
        timed_rows(report, f"{tests:,} tests printing {OUTPUT_TITLES[kind]}", times,
                   [("`--test-threads 1`", "hwsuite workers"),
                    ("in process", "hwsuite in process")], peers, 1.0, "<= 1",
                   cpu_goal=False)


def measure_failing(options, report, peers, home, stderr_file):
    programs = [
        Program("hwsuite workers", "hwsuite", WORKERS, "hwsuite_failing"),
        Program("hwsuite in process", "hwsuite", IN_PROCESS, "hwsuite_failing", GATE_ENV),
    ] + [Program(NAMES[peer], peer, [], f"{peer}_failing") for peer in peers]
    half = FAILING_COUNT // 2
    for program in programs:
        check_program(program, home, stderr_file, half, half)
    log(f"timing {FAILING_COUNT:,} tests, {half} failing, {options.repeats} rounds")
    times = interleaved(programs, home, options.repeats, stderr_file)
    timed_rows(report, f"{FAILING_COUNT:,} tests, {half} failing a comparison", times,
               [("`--test-threads 1`", "hwsuite workers"), ("in process", "hwsuite in process")],
               peers, 1.0, "<= 1", cpu_goal=False)


def junit_programs(peers, home):
    arguments = {
        "gtest": [f"--gtest_output=xml:{pathlib.Path(home) / 'report.xml'}"],
        "catch2": ["--reporter", "junit"],
        "doctest": ["--reporters=junit"],
    }
    return [Program("hwsuite workers", "hwsuite", GATE_ARGS + WORKERS + ["--format", "junit"],
                    "hwsuite_trivial_10000", GATE_ENV)] + [
        Program(NAMES[peer], peer, arguments[peer], f"{peer}_trivial_10000") for peer in peers]


def measure_junit(options, report, peers, home, stderr_file):
    programs = junit_programs(peers, home)
    for program in programs:
        check_program(program, home, stderr_file, 10_000, 0, junit=True)
    log(f"timing the JUnit reports of 10,000 tests, {options.repeats} rounds")
    times = interleaved(programs, home, options.repeats, stderr_file)
    timed_rows(report, "JUnit report of 10,000 tests (GoogleTest's to a file)", times,
               [("`--test-threads 1`", "hwsuite workers")], peers, 1.0, "<= 1", cpu_goal=False)


def peak_memory(program, home, runs):
    """The median ru_maxrss (KiB) of `runs` runs through bench/peak_rss.c."""
    peaks = []
    for _ in range(runs):
        result = subprocess.run([str(PEAK_RSS)] + program.command,
                                env=environment(home, program.extra_env),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, check=True, timeout=600)
        last = result.stderr.decode(errors="replace").strip().splitlines()[-1].split()
        if len(last) != 2 or last[1] != "0":
            sys.exit(f"{program.label} under peak_rss: {result.stderr[-2000:]!r}")
        peaks.append(int(last[0]))
    return statistics.median(peaks)


def measure_memory(options, report, peers, home):
    programs = [
        Program("hwsuite workers", "hwsuite", WORKERS, "hwsuite_trivial_10000"),
        Program("hwsuite in process", "hwsuite", IN_PROCESS, "hwsuite_trivial_10000", GATE_ENV),
    ] + [Program(NAMES[peer], peer, [], f"{peer}_trivial_10000") for peer in peers]
    log("measuring peak memory")
    runs = max(3, min(options.repeats, 5))
    peaks = {program.label: peak_memory(program, home, runs) for program in programs}
    peer_peaks = {peer: peaks[NAMES[peer]] for peer in peers}
    best = min(peer_peaks, key=peer_peaks.get) if peer_peaks else None
    cells = {peer: f"{value:,.0f} KiB" + (" (best)" if peer == best else "")
             for peer, value in peer_peaks.items()}
    for mode, label in (("`--test-threads 1`", "hwsuite workers"),
                        ("in process", "hwsuite in process")):
        ratio = peaks[label] / peer_peaks[best] if best else None
        report.add(f"peak memory (ru_maxrss, median of {runs}), 10,000 tests, {mode}",
                   f"{peaks[label]:,.0f} KiB", cells, ratio, "<= 1",
                   ratio <= 1.0 if ratio is not None else None,
                   None if ratio is not None else "no peer")


def callgrind(program, home):
    """{pid: instructions} of every process of one run, and the first process's pid."""
    command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + program.command
    process = subprocess.Popen(command, env=environment(home, program.extra_env),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               stdin=subprocess.DEVNULL)
    _, errors = process.communicate(timeout=3600)
    if process.returncode != 0:
        sys.exit(f"{program.label} under callgrind failed:\n{errors[-3000:].decode()}")
    counts = {int(pid): int(total) for pid, total in
              re.findall(rb"==(\d+)== Collected : (\d+)", errors)}
    return counts, process.pid


def measure_instructions(options, report, home):
    per_test = {"harness": {}, "workers": {}, "together": {}, "in process": {}}
    for size in options.sizes:
        log(f"counting the instructions of {size:,} tests under callgrind")
        target = trivial_target("hwsuite", size)
        counts, harness = callgrind(Program("workers", "hwsuite", WORKERS, target), home)
        workers = sum(total for pid, total in counts.items() if pid != harness)
        per_test["harness"][size] = counts[harness] / size
        per_test["workers"][size] = workers / size
        per_test["together"][size] = (counts[harness] + workers) / size
        counts, _ = callgrind(Program("in process", "hwsuite", IN_PROCESS, target, GATE_ENV),
                              home)
        per_test["in process"][size] = sum(counts.values()) / size
    sizes = sorted(options.sizes)
    for part, values in per_test.items():
        figures = ", ".join(f"{size:,}: {values[size]:,.1f}" for size in sizes)
        if len(sizes) > 1:
            ratio = values[sizes[-1]] / values[sizes[0]]
            mode = "`--force-run-in-process`" if part == "in process" else "`--test-threads 1`"
            report.add(f"instructions per test, {part} ({mode}), "
                       f"{sizes[-1]:,} against {sizes[0]:,}", figures, {}, ratio,
                       "within 5 %", abs(ratio - 1) <= 0.05)
        else:
            report.add(f"instructions per test, {part}", figures, {}, None, "—", None, "—")
    harness = per_test["harness"][sizes[-1]]
    report.add(f"the harness's instructions per passing test ({sizes[-1]:,} tests, start-up "
               "included)", f"{harness:,.1f}", {}, harness / 1000, "<= 1,000",
               harness <= 1000, f"{harness / 1000!r} of 1,000")


def measure_compile(options, report, peers):
    log(f"timing compilations, {options.compile_runs} times each")
    frameworks = ["hwsuite"] + peers
    with tempfile.TemporaryDirectory(prefix="hwsuite-bench-compile-") as scratch:
        for what, name in (("1,000 trivial tests", "trivial_00"),
                           ("1,000 tests x 3 checks", "checks")):
            for level in ("-O0", "-O2"):
                walls = {framework: [] for framework in frameworks}
                cpus = {framework: [] for framework in frameworks}
                for repeat in range(options.compile_runs):
                    shift = repeat % len(frameworks)
                    for framework in frameworks[shift:] + frameworks[:shift]:
                        wall, cpu = test_cases.timed_compile(
                            SOURCES / f"{framework}_{name}.cpp", level,
                            ROOT / "include" if framework == "hwsuite" else None,
                            pathlib.Path(scratch) / "out.o")
                        walls[framework].append(wall)
                        cpus[framework].append(cpu)
                wall = {framework: statistics.median(values) for framework, values in walls.items()}
                cpu = {framework: statistics.median(values) for framework, values in cpus.items()}
                best = min(peers, key=wall.get) if peers else None
                cells = {peer: f"{wall[peer]:.3f} s (CPU {cpu[peer]:.3f} s)"
                         + (" (best)" if peer == best else "") for peer in peers}
                ours = f"{wall['hwsuite']:.3f} s (CPU {cpu['hwsuite']:.3f} s)"
                title = f"compile {what}, g++ {level} (median of {options.compile_runs})"
                if best is None:
                    report.add(title, ours, cells, None, "—", None, "no peer")
                    continue
                ratio = wall[best] / wall["hwsuite"]
                cpu_ratio = min(cpu[peer] for peer in peers) / cpu["hwsuite"]
                report.add(title, ours, cells, ratio, ">= 10 times faster", ratio >= 10.0,
                           f"{ratio!r} times faster (CPU {cpu_ratio!r})")


def measure_startup(report, home):
    log("counting the empty program's instructions under callgrind")
    env = test_cases.small_environment(home)
    for label, arguments in (("run", []), ("--list", ["--list"]), ("--help", ["--help"])):
        ours, our_output = test_cases.instructions(TREE / "hwsuite", arguments, env)
        theirs, their_output = test_cases.instructions(BEFORE / "hwsuite", arguments, env)
        ratio = ours / theirs
        same = "" if our_output == their_output else " (OUTPUT DIFFERS)"
        report.add(f"empty `hwsuite` {label}, instructions, against {STARTUP_COMMIT}{same}",
                   f"{ours:,} ({STARTUP_COMMIT}: {theirs:,})", {}, ratio, "within 2 %",
                   abs(ratio - 1) <= 0.02 and not same,
                   f"{ratio!r} ({(ratio - 1) * 100:+.3f} %)")


def machine_facts(peers):
    facts = test_cases.machine_facts()[:3]  # processor, system, compiler
    facts += [f"{NAMES[peer]} {package_version(PACKAGES[peer])}" for peer in peers]
    valgrind = subprocess.run(["valgrind", "--version"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, check=False).stdout.decode().strip()
    facts.append(valgrind or "no valgrind")
    commit = subprocess.run(["git", "-C", str(ROOT), "log", "-1", "--format=%h %s"],
                            stdout=subprocess.PIPE, check=False).stdout.decode().strip()
    facts.append(f"hwsuite at {commit or 'unknown'}")
    return facts


def parse_sizes(text):
    sizes = sorted({int(part.replace("_", "").replace(",", "")) for part in text.split(":")})
    for size in sizes:
        if size not in SIZES:
            raise argparse.ArgumentTypeError(f"sizes are among {', '.join(map(str, SIZES))}")
    return sizes


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", action="append", choices=CASES,
                        help="measure only this case (repeatable; default every case)")
    parser.add_argument("--sizes", type=lambda text: parse_sizes(text.replace(",", ":")),
                        default=list(SIZES),
                        help="test counts of the trivial and instructions cases, "
                             "e.g. 1000,10000 (default 1000,10000,100000)")
    parser.add_argument("--repeats", type=int, default=21,
                        help="rounds of every timed program (default 21)")
    parser.add_argument("--compile-runs", type=int, default=3,
                        help="compilations of each file at each level (default 3)")
    parser.add_argument("--jobs", type=int, default=2, help="parallel jobs of each build (2)")
    parser.add_argument("--no-build", action="store_true", help="use the existing builds")
    options = parser.parse_args()
    options.only = options.only or list(CASES)

    needed = ["cmake", "ninja", "g++", "git"]
    if {"instructions", "startup"} & set(options.only):
        needed.append("valgrind")
    for tool in needed:
        if not shutil.which(tool):
            sys.exit(f"the benchmark needs {tool}")
    peers = available_peers()
    if not options.no_build:
        build(options, ["hwsuite"] + peers)

    loads = [f"before {load()}"]
    report = Report(peers)
    with tempfile.TemporaryDirectory(prefix="hwsuite-bench-home-") as home, \
            tempfile.TemporaryFile(prefix="hwsuite-bench-stderr-") as stderr_file:
        if "startup" in options.only:
            measure_startup(report, home)
        if "trivial" in options.only:
            measure_trivial(options, report, peers, home, stderr_file)
        if "output" in options.only:
            measure_output(options, report, peers, home, stderr_file)
        if "failing" in options.only:
            measure_failing(options, report, peers, home, stderr_file)
        if "junit" in options.only:
            measure_junit(options, report, peers, home, stderr_file)
        if "memory" in options.only:
            measure_memory(options, report, peers, home)
        if "instructions" in options.only:
            measure_instructions(options, report, home)
        if "compile" in options.only:
            measure_compile(options, report, peers)
    loads.append(f"after {load()}")

    print()
    print("Machine: " + "; ".join(machine_facts(peers)))
    print("Load average (1, 5, 15 min, /proc/loadavg): " + "; ".join(loads))
    print()
    print(report.table())
    met = sum(report.verdicts)
    print()
    print(f"{met} of {len(report.verdicts)} goals met")
    return 0 if all(report.verdicts) else 1


if __name__ == "__main__":
    sys.exit(main())
