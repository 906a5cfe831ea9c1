"""A test program built with coverage counts the same lines, as often, whether its tests run
in worker processes or in the harness's own process: each worker writes its counts as it
ends, and the counts of all of them add up."""

import os
import shutil
import subprocess
import tempfile

from run_program import GATE_ARGS, GATE_ENV, ProgramTestCase, require_tool

TIMEOUT_SECONDS = 120
SOURCES = os.path.join(os.environ.get("HWSUITE_SOURCE_DIR", ".."), "tests", "coverage")


def line_counts(annotated):
    """The count column of each source line in gcov's annotated source, by line number."""
    counts = {}
    for line in annotated.decode("utf-8").splitlines():
        count, number, _ = line.split(":", 2)
        if int(number) > 0:
            counts[int(number)] = count.strip()
    return counts


class CoverageTest(ProgramTestCase):
    def test_the_line_counts_are_the_same_in_workers_and_in_process(self):
        compiler = require_tool("g++")
        gcov = require_tool("gcov")
        sanitize = (["-fsanitize=address,undefined"]
                    if os.environ.get("HWSUITE_SANITIZED") == "1" else [])
        with tempfile.TemporaryDirectory() as directory:
            source = os.path.join(directory, "counted.cpp")
            shutil.copy(os.path.join(SOURCES, "counted.cpp"), source)
            subprocess.run([compiler, "-std=c++20", "--coverage", "-c", source, "-o",
                            os.path.join(directory, "counted.o")] + sanitize,
                           check=True, timeout=TIMEOUT_SECONDS, cwd=directory)
            program = os.path.join(directory, "counted_tests")
            subprocess.run([compiler, "-std=c++20", "-I",
                            os.path.join(os.environ["HWSUITE_SOURCE_DIR"], "include"),
                            os.path.join(SOURCES, "counted_tests.cpp"),
                            os.path.join(directory, "counted.o"), "-o", program, "--coverage",
                            os.environ["HWSUITE_MAIN_LIBRARY"],
                            os.environ["HWSUITE_HARNESS_LIBRARY"]] + sanitize,
                           check=True, timeout=TIMEOUT_SECONDS, cwd=directory)
            counts = {}
            for mode, args in (("workers", ["--test-threads", "2"]),
                               ("in process", GATE_ARGS + ["--force-run-in-process"])):
                counts_file = os.path.join(directory, "counted.gcda")
                if os.path.exists(counts_file):
                    os.remove(counts_file)
                run = subprocess.run([program] + args, env=GATE_ENV, stdin=subprocess.DEVNULL,
                                     capture_output=True, timeout=TIMEOUT_SECONDS,
                                     cwd=directory)
                self.assertEqual((run.returncode, run.stderr), (0, b""), mode)
                self.assertIn(b"test result: ok. 5 passed;", run.stdout)
                annotated = subprocess.run([gcov, "--stdout", "-o", directory, source],
                                           capture_output=True, timeout=TIMEOUT_SECONDS,
                                           cwd=directory, check=True).stdout
                counts[mode] = line_counts(annotated)
        self.assertEqual(counts["workers"], counts["in process"])
        # The counts of the code under test as its tests run it: four calls of classify, and
        # never_called never.
        with open(os.path.join(SOURCES, "counted.cpp"), encoding="utf-8") as text:
            lines = text.read().splitlines()
        number = {line: index + 1 for index, line in enumerate(lines)}
        self.assertEqual(counts["in process"][number["  if (value < 0) {"]], "4")
        self.assertEqual(
            counts["in process"][number["int never_called(int value) { return value * 2; }"]],
            "#####")
