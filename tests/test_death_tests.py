"""Death tests (tests/programs/death_tests.cpp): statements that die, exit, return or throw in a
child process, the checks' failures in every report format, in workers and in process, and a
child that outlives its test's limit.

The reports are compared whole with approved/death/{case}.out (HWSUITE_APPROVE=1 rewrites them,
as for test_approved_output.py); a run in process must give the same bytes.
"""

import os
import tempfile
import time

from run_program import GATE_ENV, ProgramTestCase, normalise_time, program, run
from test_sections import CASES, approved_cases, in_process, no_file_is_left_over

HANGS = ["--include-ignored", "--exact", "death::hangs"]
GRANDCHILD = ["--include-ignored", "--exact", "death::grandchild_holds_stderr"]


def deaths(args, env=None):
    return run(args, env=dict(GATE_ENV, **(env or {})), executable=program("death_tests"))


def one_test_report(name, verdict, body=""):
    return ("\nrunning 1 test\ntest %s ... %s\n%s\ntest result: %s. %d passed; %d failed; 0 ignored; "
            "0 measured; 16 filtered out; finished in {t}s\n\n"
            % (name, verdict, body, "ok" if verdict == "ok" else "FAILED",
               verdict == "ok", verdict != "ok"))


def hangs_report(reason):
    return ("\nrunning 1 test\ntest death::hangs ... FAILED\n\nfailures:\n\n"
            "---- death::hangs stdout ----\n%s\n\nfailures:\n    death::hangs\n\n"
            "test result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 16 filtered out; "
            "finished in {t}s\n\n" % reason)


def process_is_gone(pid):
    """True once `pid` no longer runs; a zombie not yet reaped by init counts as gone."""
    for _ in range(100):
        try:
            with open("/proc/%d/stat" % pid) as stat:
                if stat.read().split(") ")[-1].startswith("Z"):
                    return True
        except FileNotFoundError:
            return True
        time.sleep(0.05)
    return False


class DeathTestReportsTest(ProgramTestCase):
    def test_every_report_matches_its_approved_file_in_workers_and_in_process(self):
        approved_cases(self, "death", deaths, CASES)
        no_file_is_left_over(self, "death", CASES)


class ChildAtTheLimitTest(ProgramTestCase):
    def test_a_child_that_outlives_the_test_is_killed(self):
        killed_at_the_limit = ("tests/programs/death_tests.cpp:%d: assertion failed: hang_here() "
                               "dies\n"
                               "  the child: was killed at the test's time limit\n"
                               '  stderr: ""')
        cases = [
            ("workers", [], "the test was stopped at the time-out of 1 s (HWSUITE_TEST_TIMEOUT)"),
            ("in process", in_process([]), None),
        ]
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                               "programs", "death_tests.cpp")) as source:
            lines = source.read().splitlines()
        check_line = lines.index('HW_TEST_IGNORED(hangs) { HW_ASSERT_DIES(hang_here(), ""); }') + 1
        for where, args, reason in cases:
            with self.subTest(where=where), tempfile.TemporaryDirectory() as directory:
                pid_file = os.path.join(directory, "pid")
                result = deaths(HANGS + args, env={"HWSUITE_TEST_TIMEOUT": "1",
                                                   "HANG_PID_FILE": pid_file})
                expected = hangs_report(reason or killed_at_the_limit % check_line)
                self.assertEqual((normalise_time(result.stdout).decode(), result.stderr,
                                  result.status), (expected, b"", 101))
                with open(pid_file) as file:
                    self.assertTrue(process_is_gone(int(file.read())))

    def test_a_process_the_child_started_does_not_hold_the_check(self):
        # Were the check to wait for the end of the child's standard error, it would reach the
        # 1 s limit: the test would be stopped in a worker and its check would fail in process.
        for where, args in (("workers", GRANDCHILD), ("in process", in_process(GRANDCHILD))):
            with self.subTest(where=where):
                result = deaths(args, env={"HWSUITE_TEST_TIMEOUT": "1"})
                self.assertEqual((normalise_time(result.stdout).decode(), result.stderr,
                                  result.status),
                                 (one_test_report("death::grandchild_holds_stderr", "ok"), b"",
                                  0))
