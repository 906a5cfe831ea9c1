#!/usr/bin/env python3
"""Wall time of hwsuite's own unit suite: under GoogleTest before the move, under hwsuite now.

- Before: commit 532337f, the last commit whose unit tests are all GoogleTest tests, checked
  out with `git worktree add` in a work directory, built with its release preset, target
  gtest_unit_tests (which holds every unit test at that commit), run as one process.
- Now: this tree, release preset (build/release), target unit_tests (the unit tests written
  with hwsuite), run as one process with its default settings (capture and isolation on, one
  worker per processor).
- Optionally (--ctest) both through CTest, every unit test a CTest test of its own, `-j2`:
  that is what `ctest` costs a developer, one process start per test.

Each program runs --repeats times, the two alternately (the order swapped every round),
standard output a pipe read to its end, environment PATH and HOME only; each figure is the
median wall time. A broken build is never timed: the warm-up run must pass (within three
tries), and a timed run that fails (a test that fails now and then) is left out of the figures
and named under the table. The test counts are printed beside the times: a table of cases is
one GoogleTest test and several hwsuite tests, and while files are still moving the hwsuite
side holds only the moved ones.

Usage:
  python3 bench/unit_suite.py [--repeats N] [--ctest] [--ctest-repeats N] [--work DIR]
                              [--jobs N] [--no-build]
With --work the checkout and its build are kept there and reused; without it they go in a
temporary directory removed at the end. Skips, with a note, when GoogleTest is missing.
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
from test_cases import load, log, run_checked  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
BEFORE_COMMIT = "532337f"
GTEST_HEADER = pathlib.Path("/usr/include/gtest/gtest.h")


def build_release(source, target, jobs):
    """Configures `source` with its release preset and builds `target`; returns the build dir."""
    run_checked(["cmake", "--preset", "release"], cwd=source, stdout=subprocess.DEVNULL)
    build = pathlib.Path(source) / "build" / "release"
    run_checked(["cmake", "--build", build, "--target", target, "-j", str(jobs)])
    return build


def check_out_before(work):
    """The commit before the move, as a worktree of this repository under `work`."""
    checkout = work / "before"
    if not (checkout / "CMakeLists.txt").exists():
        run_checked(["git", "-C", ROOT, "worktree", "add", "--detach", checkout, BEFORE_COMMIT])
    return checkout


def remove_checkout(checkout):
    subprocess.run(["git", "-C", str(ROOT), "worktree", "remove", "--force", str(checkout)],
                   check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def timed_run(command, env, cwd=None):
    """Wall time of one run whose standard output is a pipe read to its end; its output and
    exit status."""
    start = time.perf_counter()
    result = subprocess.run(command, env=env, cwd=cwd, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    return elapsed, (result.stdout + result.stderr).decode(errors="replace"), result.returncode


PASSED = {
    "gtest": r"\[  PASSED  \] (\d+) tests?\.",
    "hwsuite": r"test result: ok\. (\d+) passed; 0 failed",
    "ctest": r"100% tests passed, 0 tests failed out of (\d+)",
}
FAILED_TEST = {
    "gtest": r"^\[  FAILED  \] (\S+)$",
    "hwsuite": r"^test (\S+) \.\.\. FAILED$",
    "ctest": r"^\s*\d+ - (\S+) \(Failed\)$",
}


def passed_count(kind, output, status):
    """The number of tests a clean run passed, else None."""
    found = re.search(PASSED[kind], output)
    return int(found.group(1)) if status == 0 and found else None


def moved_tests_filter():
    """A --gtest_filter of the GoogleTest tests, at the earlier commit, of the files that this
    tree has moved onto hwsuite; None when every file has moved (or none has)."""
    files = sorted(ROOT.glob("src/**/*_test.cpp"))
    moved = [path for path in files if "#include <gtest/gtest.h>" not in path.read_text()]
    if not moved or len(moved) == len(files):
        return None
    names = []
    for path in moved:
        before = subprocess.run(["git", "-C", str(ROOT), "show",
                                 f"{BEFORE_COMMIT}:{path.relative_to(ROOT)}"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if before.returncode == 0:
            names += re.findall(r"^TEST(?:_F)?\((\w+), (\w+)\)", before.stdout.decode(), re.M)
    return ":".join(f"{suite}.{name}" for suite, name in names)


class Program:
    def __init__(self, label, kind, command, cwd=None):
        self.label, self.kind, self.command, self.cwd = label, kind, command, cwd
        self.times = []
        self.tests = 0
        self.failed_runs = []  # the tests that failed in each run that did not pass

    def run(self, env):
        """One run: its time when it passed; a run that failed is noted and not timed."""
        elapsed, output, status = timed_run(self.command, env, self.cwd)
        count = passed_count(self.kind, output, status)
        if count is None:
            failed = sorted(set(re.findall(FAILED_TEST[self.kind], output, re.M)))
            self.failed_runs.append(failed or [f"status {status}"])
            log(f"{self.label}: a run failed ({', '.join(self.failed_runs[-1])})")
            return None
        self.tests = count
        return elapsed


def interleaved(programs, repeats, env):
    for program in programs:  # warm the page cache, and check that the build passes
        if not any(program.run(env) is not None for _ in range(3)):
            sys.exit(f"{program.label} failed three runs in a row: {program.failed_runs}")
        program.failed_runs.clear()
    for round_number in range(repeats):
        order = programs if round_number % 2 == 0 else list(reversed(programs))
        for program in order:
            elapsed = program.run(env)
            if elapsed is not None:
                program.times.append(elapsed)


def report(title, programs, baseline):
    print(f"\n{title}\n")
    print("| program | tests | median wall time (s) | min | max | ratio to GoogleTest |")
    print("|---|---|---|---|---|---|")
    if not all(program.times for program in programs):
        sys.exit("a program has no timed run that passed")
    base = statistics.median(baseline.times)
    for program in programs:
        median = statistics.median(program.times)
        print(f"| {program.label} | {program.tests} | {median:.3f} | {min(program.times):.3f} | "
              f"{max(program.times):.3f} | {median / base:.3f} |")
    for program in programs:
        if program.failed_runs:
            tests = sorted({name for run in program.failed_runs for name in run})
            print(f"\n{program.label}: {len(program.failed_runs)} run(s) failed and were not "
                  f"timed (failed: {', '.join(tests)})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=15,
                        help="runs of each executable (default 15)")
    parser.add_argument("--ctest", action="store_true", help="also time the suites through CTest")
    parser.add_argument("--ctest-repeats", type=int, default=3,
                        help="CTest runs of each suite (default 3)")
    parser.add_argument("--work", type=pathlib.Path,
                        help="keep the checkout of the earlier commit and its build here")
    parser.add_argument("--jobs", type=int, default=2, help="parallel jobs of each build")
    parser.add_argument("--no-build", action="store_true", help="use the existing builds")
    options = parser.parse_args()

    if not GTEST_HEADER.exists():
        print("skipped: GoogleTest is missing (libgtest-dev): the suite before the move cannot "
              "be built")
        return
    for tool in ("cmake", "ninja", "g++", "git", "ctest"):
        if not shutil.which(tool):
            sys.exit(f"the benchmark needs {tool}")

    work = options.work.resolve() if options.work else pathlib.Path(
        tempfile.mkdtemp(prefix="hwsuite-unit-suite-"))
    work.mkdir(parents=True, exist_ok=True)
    checkout = check_out_before(work)
    try:
        if options.no_build:
            before_build = checkout / "build" / "release"
            after_build = ROOT / "build" / "release"
        else:
            # One build at a time: the machine may be shared.
            before_build = build_release(checkout, "gtest_unit_tests", options.jobs)
            after_build = build_release(ROOT, "unit_tests", options.jobs)

        home = work / "home"
        home.mkdir(exist_ok=True)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(home)}
        gtest = Program("GoogleTest, 532337f (gtest_unit_tests)", "gtest",
                        [str(before_build / "gtest_unit_tests")])
        hwsuite = Program("hwsuite, HEAD (unit_tests)", "hwsuite",
                          [str(after_build / "unit_tests")])
        programs = [gtest, hwsuite]
        # While files are still moving, the same tests under GoogleTest too: those of the files
        # that have moved.
        moved = moved_tests_filter()
        if moved:
            programs.insert(1, Program("GoogleTest, 532337f, the moved files' tests only", "gtest",
                                       [str(before_build / "gtest_unit_tests"),
                                        "--gtest_filter=" + moved]))
        log(f"load average before: {load()}")
        interleaved(programs, options.repeats, env)
        report(f"One executable, {options.repeats} runs each, interleaved:", programs, gtest)

        if options.ctest:
            # The unit tests only: the GoogleTest names hold a ".", the hwsuite names "::"; the
            # process-level tests (test_*, memcheck) have neither.
            gtest_ctest = Program("GoogleTest, 532337f, ctest -j2", "ctest",
                                  ["ctest", "--test-dir", str(before_build), "-j2", "-R",
                                   r"\."])
            hwsuite_ctest = Program("hwsuite, HEAD, ctest -j2", "ctest",
                                    ["ctest", "--test-dir", str(after_build), "-j2", "-R",
                                     "::"])
            ctest_programs = [gtest_ctest, hwsuite_ctest]
            if moved:
                names = "|".join(re.escape(name) for name in moved.split(":"))
                ctest_programs.insert(1, Program(
                    "GoogleTest, 532337f, ctest -j2, the moved files' tests only", "ctest",
                    ["ctest", "--test-dir", str(before_build), "-j2", "-R", f"^({names})$"]))
            interleaved(ctest_programs, options.ctest_repeats, env)
            report(f"Through CTest, {options.ctest_repeats} runs each, interleaved:",
                   ctest_programs, gtest_ctest)
        print(f"\nload average after: {load()}; {os.cpu_count()} processors")
    finally:
        if not options.work:
            remove_checkout(checkout)
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
