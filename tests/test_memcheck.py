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


def memcheck_binary():
    return os.environ.get("HWSUITE_MEMCHECK_BIN")


class MemcheckRun:
    """The program's output and status under memcheck, and memcheck's own report."""

    def __init__(self, args, env, on_terminal=False):
        valgrind = require_tool("valgrind")
        with tempfile.TemporaryDirectory() as work:
            log = os.path.join(work, "memcheck.log")
            command = ([valgrind] + MEMCHECK_OPTIONS + ["--log-file=" + log,
                                                       memcheck_binary()] + args)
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
            with open(log, "rb") as report:
                self.report = report.read().decode(errors="replace")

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
        self.assertIn("ERROR SUMMARY: 0 errors", run.report)
        # Memcheck really watched the heap: the program allocates on every path.
        self.assertRegex(run.report, r"total heap usage: [1-9][\d,]* allocs")
        for kind in ("definitely lost", "indirectly lost", "possibly lost"):
            self.assertNotRegex(run.report, kind + r": [1-9]")

    def test_every_path_is_clean(self):
        with tempfile.TemporaryDirectory() as home:
            cases = [
                # name, arguments, environment, on a terminal, status, stdout check, stderr
                ("run", [], {}, False, 0, RUN_RESULT, b""),
                ("listing", ["--list"], {}, False, 0, re.compile(rb"^0 tests, 0 benchmarks\n$"),
                 b""),
                ("help", ["--help"], {}, False, 0, re.compile(rb"^Usage: [^\n]*\n\nOptions:\n"), b""),
                ("json run", GATE_ARGS + ["--format", "json"], GATE_ENV, False, 0,
                 re.compile(rb'"event": "ok"'), b""),
                ("junit run", GATE_ARGS + ["--format", "junit"], GATE_ENV, False, 0,
                 re.compile(rb"</testsuites>\n$"), b""),
                ("refusal", ["--color", "purple"], {}, False, 101, re.compile(rb"^$"),
                 b"error: argument for --color must be auto, always, or never (was purple)\n"),
                ("fatal stop", [], {"TEST_THREADS": "0"}, False, 101, re.compile(rb"^$"),
                 b"fatal error: TEST_THREADS is `0`, should be a positive integer.\n"),
                ("coloured run", [], {"TERM": "xterm-256color", "HOME": home}, True, 0,
                 re.compile(rb"\ntest result: \x1b\[32mok\x1b"), b""),
            ]
            for name, args, env, on_terminal, status, stdout, stderr in cases:
                with self.subTest(name):
                    run = MemcheckRun(args, env, on_terminal)
                    self.check_clean(run, status)
                    self.assertRegex(run.stdout, stdout)
                    self.assertEqual(run.stderr, stderr)


if __name__ == "__main__":
    unittest.main()
