"""The unit-test executable seen from outside: a unit test that fails makes the run fail with
its whole failure text and status 101, and passes, with status 0, when nothing asks it to fail.

The test that fails on purpose is src/entry/deliberate_failure_test.cpp; it fails only when
HWSUITE_UNIT_TESTS_FAIL_ON_PURPOSE is 1.
"""

import os
import re

from run_program import ProgramTestCase, normalise_time, program, run

NAME = "entry::deliberate_failure::fails_only_when_asked"
# The unit tests are compiled without a prefix map, so a failure names the source as the
# compiler was given it: by its full path in the source tree.
SOURCE = os.path.join(os.environ.get("HWSUITE_SOURCE_DIR", ".."), "src", "entry",
                      "deliberate_failure_test.cpp")
ASK = {"HWSUITE_UNIT_TESTS_FAIL_ON_PURPOSE": "1"}


def unit_tests(args, env=None):
    return run(args, env=env, executable=program("unit_tests"))


def check_line():
    """The line of the check that fails on purpose."""
    with open(SOURCE, encoding="utf-8") as source:
        lines = [number for number, line in enumerate(source, 1)
                 if 'HW_CHECK_EQ(verdict, "pass"' in line]
    assert len(lines) == 1, lines
    return lines[0]


def report(verdict, failures=b""):
    """The whole pretty report of a run of the one test, elapsed time and the number of tests
    filtered out normalised (that number grows with every unit test, and counts the cases of a
    table only when its function was called)."""
    passed = verdict == b"ok"
    return (b"\nrunning 1 test\ntest %s ... %s\n%s\ntest result: %s. %d passed; %d failed; "
            b"0 ignored; 0 measured; {n} filtered out; finished in {t}s\n\n"
            % (NAME.encode(), verdict, failures, b"ok" if passed else b"FAILED", passed,
               not passed))


def normalise(output):
    return re.sub(rb"\b\d+(?= filtered out;)", b"{n}", normalise_time(output))


class DeliberateFailureTest(ProgramTestCase):
    def test_a_unit_test_asked_to_fail_fails_the_run_with_its_whole_failure_text(self):
        failure = ('%s:%d: check failed: verdict == "pass"\n'
                   '   left: "fail"\n'
                   '  right: "pass"\n'
                   "  HWSUITE_UNIT_TESTS_FAIL_ON_PURPOSE=1 asks this test to fail"
                   % (SOURCE, check_line())).encode()
        expected = report(b"FAILED", b"\nfailures:\n\n---- %s stdout ----\n%s\n\nfailures:\n"
                                     b"    %s\n" % (NAME.encode(), failure, NAME.encode()))
        result = unit_tests(["--exact", NAME], env=ASK)
        self.assertEqual((normalise(result.stdout), result.stderr, result.status),
                         (expected, b"", 101))

    def test_it_passes_when_not_asked(self):
        for env in ({}, {"HWSUITE_UNIT_TESTS_FAIL_ON_PURPOSE": "0"}):
            with self.subTest(env=env):
                result = unit_tests(["--exact", NAME], env=env)
                self.assertEqual((normalise(result.stdout), result.stderr, result.status),
                                 (report(b"ok"), b"", 0))
