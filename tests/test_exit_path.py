"""What tools that look at a whole test process see: the exit handlers of each worker (a leak
check among them) and a debugger's breakpoint in a test body."""

import os
import re
import subprocess

from run_program import ProgramTestCase, program, require_tool, run

TIMEOUT_SECONDS = 60


def exit_path(args, env=None):
    return run(args, env=env, executable=program("exit_path_tests"))


class ExitPathTest(ProgramTestCase):
    def test_each_worker_runs_the_exit_handlers_with_its_messages_on_standard_error(self):
        for threads in ("1", "2"):
            with self.subTest(threads=threads):
                result = exit_path(["--test-threads", threads, "--exact", "a_passes",
                                    "registers_an_exit_handler"],
                                   env={"EXIT_PATH_HANDLER": "1"})
                self.assertEqual(result.status, 0)
                # Only the worker that ran the test that registered it says goodbye.
                self.assertEqual(result.stderr, b"goodbye from the exit handler\n")
                self.assertIn(b"test result: ok. 2 passed", result.stdout)

    def test_a_leak_fails_the_run_naming_the_last_test_of_its_worker(self):
        if os.environ.get("HWSUITE_SANITIZED") != "1":
            self.skipTest("the test programs are built without the leak check")
        leaked = exit_path(["--test-threads", "1", "--exact", "a_passes", "leaks"],
                           env={"EXIT_PATH_LEAK": "1"})
        self.assertEqual(leaked.status, 101)
        self.assertIn(b"\ntest result: FAILED. 2 passed; 0 failed;", leaked.stdout)
        # The sanitizer's own exit status for a leak: 1 under AddressSanitizer.
        self.assertRegex(leaked.stderr,
                         rb"\Aerror: the worker process that ran test leaks last ended with "
                         rb"exit status [1-9]\d* after its tests; it wrote:\n")
        self.assertRegex(leaked.stderr, rb"ERROR: LeakSanitizer: detected memory leaks")
        self.assertRegex(leaked.stderr, rb"4096 byte\(s\) leaked")
        clean = exit_path(["--test-threads", "1", "--exact", "a_passes", "leaks"])
        self.assertEqual((clean.status, clean.stderr), (0, b""))


class AllocationFailureTest(ProgramTestCase):
    def test_an_exception_that_reaches_the_harness_stops_it_with_one_line(self):
        failing = program("allocation_failure_tests")
        result = run([], env={"ALLOCATION_FAILURE": "1"}, executable=failing)
        self.assertEqual((result.status, result.stdout, result.stderr),
                         (101, b"", b"fatal error: std::bad_alloc\n"))
        self.assertEqual(run([], executable=failing).status, 0)


class DebuggerTest(ProgramTestCase):
    def test_a_breakpoint_in_a_test_body_is_hit_under_a_debugger(self):
        gdb = require_tool("gdb")
        completed = subprocess.run(
            [gdb, "-batch", "-nx", "-ex", "break reached_in_a_test", "-ex", "run",
             "-ex", "backtrace 1", "--args", program("exit_path_tests"),
             "calls_the_marked_function"],
            stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT_SECONDS,
            env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")})
        self.assertRegex(completed.stdout, rb"\nBreakpoint 1, (0x[0-9a-f]+ in )?reached_in_a_test",
                         completed.stdout + completed.stderr)
        self.assertNotRegex(completed.stdout + completed.stderr, re.compile(
            rb"Detaching after fork"))
