"""Runs the optimised program under valgrind's memcheck: no memory error and no leak on any path.

Registered by the build only where valgrind can run the program (no sanitizer), with
HWSUITE_MEMCHECK_BIN naming the executable; skipped everywhere else, and where valgrind is
missing (except under CI, where that fails).
"""

import os
import pty
import re
import subprocess
import tempfile
import tty
import unittest

from run_program import require_tool

TIMEOUT_SECONDS = 120

GATE_ENV = {"UNSTABLE_OPTIONS_ALLOWED": "1"}
GATE_ARGS = ["-Zunstable-options"]

# Any definite, indirect or possible leak, and every memory error, fails the run with this
# status, which the program itself never uses.
MEMCHECK_STATUS = 99
MEMCHECK_OPTIONS = [
    "--tool=memcheck",
    "--leak-check=full",
    "--show-leak-kinds=definite,indirect,possible",
    "--errors-for-leak-kinds=definite,indirect,possible",
    "--error-exitcode=%d" % MEMCHECK_STATUS,
]

RUN_RESULT = re.compile(rb"\ntest result: (\x1b\[32m)?ok(\x1b[^.]*)?\. 0 passed; ")
# Standard error left empty.
NOTHING = re.compile(rb"\A\Z")


def memcheck_binary():
    return os.environ.get("HWSUITE_MEMCHECK_BIN")


class MemcheckRun:
    """The program's output and status under memcheck, and memcheck's own report."""

    def __init__(self, args, env, on_terminal=False, binary=None):
        valgrind = require_tool("valgrind")
        with tempfile.TemporaryDirectory() as work:
            # One report per process: worker processes are forked and report on their own.
            log = os.path.join(work, "memcheck.%p.log")
            command = ([valgrind] + MEMCHECK_OPTIONS + ["--log-file=" + log,
                                                       binary or memcheck_binary()] + args)
            if on_terminal:
                master, slave = pty.openpty()
                tty.setraw(slave)  # read back exactly the bytes written
                try:
                    result = subprocess.run(command, env=env, stdout=slave,
                                            stderr=subprocess.PIPE, cwd=work,
                                            timeout=TIMEOUT_SECONDS)
                    os.set_blocking(master, False)
                    self.stdout = self._drain(master)
                finally:
                    os.close(master)
                    os.close(slave)
            else:
                result = subprocess.run(command, env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, cwd=work,
                                        timeout=TIMEOUT_SECONDS)
                self.stdout = result.stdout
            self.stderr = result.stderr
            self.status = result.returncode
            self.reports = []
            for name in sorted(os.listdir(work)):
                if name.startswith("memcheck."):
                    with open(os.path.join(work, name), "rb") as report:
                        self.reports.append(report.read().decode(errors="replace"))
            self.report = "\n".join(self.reports)

    @staticmethod
    def _drain(master):
        data = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except (BlockingIOError, OSError):
                return data
            if not chunk:
                return data
            data += chunk


@unittest.skipUnless(memcheck_binary(), "HWSUITE_MEMCHECK_BIN is not set (sanitizer build)")
class MemcheckTest(unittest.TestCase):
    def check_clean(self, run, status):
        self.assertNotEqual(run.status, MEMCHECK_STATUS, run.report)
        self.assertEqual(run.status, status, run.report)
        self.assertTrue(run.reports)
        for report in run.reports:
            self.assertIn("ERROR SUMMARY: 0 errors", report)
            # Memcheck really watched the heap: the program allocates on every path.
            self.assertRegex(report, r"total heap usage: [1-9][\d,]* allocs")
            for kind in ("definitely lost", "indirectly lost", "possibly lost"):
                self.assertNotRegex(report, kind + r": [1-9]")

    @unittest.skipUnless(os.environ.get("HWSUITE_MEMCHECK_SAMPLE"),
                         "HWSUITE_MEMCHECK_SAMPLE is not set")
    def test_test_executables_are_clean(self):
        tests = ["--exact", "passes", "passes_with_output", "fails_an_assertion",
                 "fails_a_comparison", "throws_an_exception", "should_fail_and_does",
                 "ignored_test"]
        cases = [
            ("workers", ["--test-threads", "2", "--show-output"] + tests, {}),
            ("in process", GATE_ARGS + ["--force-run-in-process"] + tests, GATE_ENV),
            ("junit", GATE_ARGS + ["--format", "junit"] + tests, GATE_ENV),
        ]
        for name, args, env in cases:
            with self.subTest(name):
                run = MemcheckRun(args, env, binary=os.environ["HWSUITE_MEMCHECK_SAMPLE"])
                self.check_clean(run, 101)
                self.assertIn(b"fails_an_assertion", run.stdout)

    def test_every_path_is_clean(self):
        with tempfile.TemporaryDirectory() as home:
            cases = [
                # name, arguments, environment, on a terminal, status, stdout check, stderr
                # check (the wording of messages is tested elsewhere; here only their lines)
                ("run", [], {}, False, 0, RUN_RESULT, NOTHING),
                ("listing", ["--list"], {}, False, 0, re.compile(rb"^0 tests, 0 benchmarks\n$"),
                 NOTHING),
                ("help", ["--help"], {}, False, 0, re.compile(rb"^Usage: [^\n]*\n\nOptions:\n"),
                 NOTHING),
                ("json run", GATE_ARGS + ["--format", "json"], GATE_ENV, False, 0,
                 re.compile(rb'"event": "ok"'), NOTHING),
                ("junit run", GATE_ARGS + ["--format", "junit"], GATE_ENV, False, 0,
                 re.compile(rb"</testsuites>\n$"), NOTHING),
                ("refusal", ["--color", "purple"], {}, False, 101, re.compile(rb"^$"),
                 re.compile(rb"\Aerror: [^\n]*purple[^\n]*\n\Z")),
                ("fatal stop", [], {"TEST_THREADS": "0"}, False, 101, re.compile(rb"^$"),
                 re.compile(rb"\Afatal error: [^\n]*TEST_THREADS[^\n]*\n\Z")),
                ("coloured run", [], {"TERM": "xterm-256color", "HOME": home}, True, 0,
                 re.compile(rb"\ntest result: \x1b\[32mok\x1b"), NOTHING),
            ]
            for name, args, env, on_terminal, status, stdout, stderr in cases:
                with self.subTest(name):
                    run = MemcheckRun(args, env, on_terminal)
                    self.check_clean(run, status)
                    self.assertRegex(run.stdout, stdout)
                    self.assertRegex(run.stderr, stderr)


if __name__ == "__main__":
    unittest.main()
