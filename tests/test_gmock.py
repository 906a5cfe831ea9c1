"""gMock in hwsuite tests: a small program that includes <hwsuite/gmock.h>, built against the
installed gMock (libgmock-dev) and the built harness, records each gMock failure in the
running test with gMock's text and location, in workers, on one thread and in process."""

import json
import os
import subprocess
import tempfile
import unittest

from run_program import GATE_ARGS, GATE_ENV, ProgramTestCase, require_tool

TIMEOUT_SECONDS = 300
SOURCE_DIR = os.environ.get("HWSUITE_SOURCE_DIR", "..")
SOURCE_NAME = "tests/gmock/mocked_tests.cpp"
GMOCK_HEADER = "/usr/include/gmock/gmock.h"


def require_gmock():
    if not os.path.exists(GMOCK_HEADER):
        if os.environ.get("CI") == "true":
            raise AssertionError("gMock (libgmock-dev) is not installed; under CI every test "
                                 "must run")
        raise unittest.SkipTest("gMock (libgmock-dev) is not installed")


def line_of(snippet, index=0):
    with open(os.path.join(SOURCE_DIR, SOURCE_NAME), encoding="utf-8") as source:
        lines = [number for number, line in enumerate(source, 1) if snippet in line]
    return lines[index]


def expected_failures():
    """The failure message of each failing test, whole: gMock's own texts, each at the location
    gMock gives (none for an unexpected call, whose text places the expectations it tried)."""
    at = "%s:%%d: " % SOURCE_NAME
    unmet = line_of("EXPECT_CALL(radio, send(1));")
    too_many = line_of("EXPECT_CALL(radio, send(1)).WillOnce(Return(0));", 0)
    other = line_of("EXPECT_CALL(radio, send(1)).WillOnce(Return(5));")
    threaded = line_of("EXPECT_CALL(radio, send(1)).WillOnce(Return(0));", 1)
    return {
        "an_unmet_expectation_fails_when_the_mock_is_destroyed":
            at % unmet + "Actual function call count doesn't match EXPECT_CALL(radio, "
            "send(1))...\n         Expected: to be called once\n           Actual: never "
            "called - unsatisfied and active",
        "a_call_too_many_fails":
            at % too_many + "Mock function called more times than expected - returning "
            "default value.\n    Function call: send(1)\n          Returns: 0\n         "
            "Expected: to be called once\n           Actual: called twice - over-saturated "
            "and active",
        "a_call_with_other_arguments_fails":
            "Unexpected mock function call - returning default value.\n"
            "    Function call: send(2)\n          Returns: 0\nGoogle Mock tried the following "
            "1 expectation, but it didn't match:\n\n" + at % other + "EXPECT_CALL(radio, "
            "send(1))...\n  Expected arg #0: is equal to 1\n           Actual: 2\n         "
            "Expected: to be called once\n           Actual: never called - unsatisfied and "
            "active",
        "a_failure_on_a_thread_the_test_started_fails_the_test":
            "Unexpected mock function call - returning default value.\n"
            "    Function call: send(3)\n          Returns: 0\nGoogle Mock tried the following "
            "1 expectation, but it didn't match:\n\n" + at % threaded + "EXPECT_CALL(radio, "
            "send(1))...\n  Expected arg #0: is equal to 1\n           Actual: 3\n         "
            "Expected: to be called once\n           Actual: never called - unsatisfied and "
            "active",
    }


PASSED = ["an_uninteresting_call_is_a_warning", "met_expectations_pass"]


class GmockTest(ProgramTestCase):
    def test_every_gmock_failure_is_recorded_in_the_running_test_whole(self):
        require_gmock()
        compiler = require_tool("g++")
        sanitize = (["-fsanitize=address,undefined"]
                    if os.environ.get("HWSUITE_SANITIZED") == "1" else [])
        with tempfile.TemporaryDirectory() as directory:
            program = os.path.join(directory, "mocked_tests")
            subprocess.run([compiler, "-std=c++20", "-fmacro-prefix-map=%s/=" % SOURCE_DIR,
                            "-I", os.path.join(SOURCE_DIR, "include"),
                            os.path.join(SOURCE_DIR, SOURCE_NAME), "-o", program,
                            os.environ["HWSUITE_MAIN_LIBRARY"],
                            os.environ["HWSUITE_HARNESS_LIBRARY"], "-lgmock", "-lgtest",
                            "-pthread"] + sanitize,
                           check=True, timeout=TIMEOUT_SECONDS, cwd=directory)
            expected = expected_failures()
            for args in ([], ["--test-threads", "1"], ["--force-run-in-process"]):
                with self.subTest(args=args):
                    run = subprocess.run([program, "--format", "json"] + GATE_ARGS + args,
                                         env=GATE_ENV, stdin=subprocess.DEVNULL,
                                         capture_output=True, timeout=TIMEOUT_SECONDS,
                                         cwd=directory)
                    self.assertEqual((run.returncode, run.stderr), (101, b""))
                    events = [json.loads(line) for line in run.stdout.decode().splitlines()]
                    finished = {event["name"]: event for event in events
                                if event["type"] == "test" and event["event"] != "started"}
                    self.assertEqual(sorted(finished), sorted(list(expected) + PASSED))
                    for name, message in expected.items():
                        with self.subTest(test=name):
                            self.assertEqual((finished[name]["event"], finished[name]["message"]),
                                             ("failed", message))
                    for name in PASSED:
                        self.assertEqual(finished[name]["event"], "ok", name)
            shown = subprocess.run([program, "--show-output", "--exact",
                                    "an_uninteresting_call_is_a_warning"],
                                   stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=TIMEOUT_SECONDS, cwd=directory, env={})
            self.assertEqual(shown.returncode, 0)
            self.assertIn(b"GMOCK WARNING:\nUninteresting mock function call - returning "
                          b"directly.\n    Function call: reset()\n", shown.stdout)


if __name__ == "__main__":
    unittest.main()
