"""Suites, fixtures and table cases, in a test program of two files (tests/programs/structure_tests/)."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from run_program import GATE_ARGS, GATE_ENV, ProgramTestCase, normalise_time, program, \
    require_tool, run
from test_reports import SCHEMA

JSON = GATE_ARGS + ["--format", "json"]
JUNIT = GATE_ARGS + ["--format", "junit"]

# Every entry of the program, in name order, and its verdict in a default run.
VERDICTS = {
    "codec::ini::needs_a_file": "ignored",
    "codec::ini::option::a+b (x|y)": "ok",
    "codec::ini::option::c.d *$^?{}": "ignored, not supported",
    "codec::ini::reads_line::0": "ok",
    "codec::ini::reads_line::1": "ok",
    "codec::ini::reads_line::2": "ok",
    "codec::ini::starts_empty": "ok",
    "net::checksum": "ok",
    "net::opens": "ok",
    "net::reaches::::1 \"v6\" (=) \\": "ok",
    "net::reaches::gateway": "ok",
    "net::reaches::localhost": "ok",
    "net::starts_empty": "ok",
    "outside_any_suite": "ok",
    "ring::fixture_fails_a_check": "FAILED",
    "ring::fixture_passes": "ok",
    "ring::fixture_set_up_fails": "FAILED",
    "ring::fixture_skips": "ignored, no ring today",
    "ring::fixture_tear_down_fails_a_check": "FAILED",
    "ring::fixture_tear_down_throws": "FAILED",
    "ring::fixture_throws": "FAILED",
    "ring::parses_port::high": "FAILED",
    "ring::parses_port::http": "ok",
    "ring::parses_port::zero": "ok",
    "ring::starts_empty": "ok",
}
NAMES = list(VERDICTS)

# The whole report of a run on one thread, times normalised.
PRETTY_RUN = """
running 25 tests
test codec::ini::needs_a_file ... ignored
test codec::ini::option::a+b (x|y) ... ok
test codec::ini::option::c.d *$^?{} ... ignored, not supported
test codec::ini::reads_line::0 ... ok
test codec::ini::reads_line::1 ... ok
test codec::ini::reads_line::2 ... ok
test codec::ini::starts_empty ... ok
test net::checksum ... ok
test net::opens ... ok
test net::reaches::::1 "v6" (=) \\ ... ok
test net::reaches::gateway ... ok
test net::reaches::localhost ... ok
test net::starts_empty ... ok
test outside_any_suite ... ok
test ring::fixture_fails_a_check ... FAILED
test ring::fixture_passes ... ok
test ring::fixture_set_up_fails ... FAILED
test ring::fixture_skips ... ignored, no ring today
test ring::fixture_tear_down_fails_a_check ... FAILED
test ring::fixture_tear_down_throws ... FAILED
test ring::fixture_throws ... FAILED
test ring::parses_port::high ... FAILED
test ring::parses_port::http ... ok
test ring::parses_port::zero ... ok
test ring::starts_empty ... ok

failures:

---- ring::fixture_fails_a_check stdout ----
set-up
body
tear-down
tests/programs/structure_tests/ring_tests.cpp:73: assertion failed: items.size() == 1u
   left: 0
  right: 1

---- ring::fixture_set_up_fails stdout ----
set-up
tests/programs/structure_tests/ring_tests.cpp:36: the set-up failed

---- ring::fixture_tear_down_fails_a_check stdout ----
set-up
body
tear-down
tear-down went on
tests/programs/structure_tests/ring_tests.cpp:46: assertion failed: closed
  the port is still open

---- ring::fixture_tear_down_throws stdout ----
set-up
body
tear-down
the test threw an exception: the tear-down threw

---- ring::fixture_throws stdout ----
set-up
body
tear-down
the test threw an exception: the body threw

---- ring::parses_port::high stdout ----
parsing 8080
tests/programs/structure_tests/ring_tests.cpp:115: assertion failed: parse_port(port.text) == port.value
   left: 8080
  right: 8000

failures:
    ring::fixture_fails_a_check
    ring::fixture_set_up_fails
    ring::fixture_tear_down_fails_a_check
    ring::fixture_tear_down_throws
    ring::fixture_throws
    ring::parses_port::high

test result: FAILED. 16 passed; 6 failed; 3 ignored; 0 measured; 0 filtered out; finished in {t}s

"""


def structure(args, env=None):
    return run(args, env=env, executable=program("structure_tests"))


def normalised(output):
    return normalise_time(output).decode()


def listed(args):
    """The names that `--list` with `args` shows."""
    result = structure(["--list"] + args)
    assert (result.status, result.stderr) == (0, b""), result
    return [line[:line.rindex(": ")] for line in result.stdout.decode().splitlines()
            if line.endswith((": test", ": benchmark"))]


class NamesTest(ProgramTestCase):
    def test_the_listing_shows_every_full_name(self):
        result = structure(["--list"])
        self.assert_completes(result, "".join(
            "%s: %s\n" % (name, "benchmark" if name == "net::checksum" else "test")
            for name in NAMES).encode() + b"\n24 tests, 1 benchmark\n")
        result = structure(["--list"] + JSON, env=GATE_ENV)
        self.assertEqual((result.status, result.stderr), (0, b""))
        events = [json.loads(line) for line in result.stdout.decode().splitlines()]
        self.assertEqual([event["name"] for event in events if "name" in event], NAMES)

    def test_filters_work_on_full_names(self):
        cases = [
            (["ring::"], [name for name in NAMES if name.startswith("ring::")]),
            (["--exact", "ring::starts_empty"], ["ring::starts_empty"]),
            (["starts_empty"], ["codec::ini::starts_empty", "net::starts_empty",
                                "ring::starts_empty"]),
            (["--exact", "starts_empty"], []),
            (["--skip", "codec::", "--skip", "ring::"],
             [name for name in NAMES if not name.startswith(("codec::", "ring::"))]),
            (["parses_port::h"], ["ring::parses_port::high", "ring::parses_port::http"]),
            (["--exact", "codec::ini::reads_line::1"], ["codec::ini::reads_line::1"]),
            (["--exact", "ring::parses_port"], []),
            (["ini::reads"], ["codec::ini::reads_line::0", "codec::ini::reads_line::1",
                              "codec::ini::reads_line::2"]),
        ]
        for args, names in cases:
            with self.subTest(args=args):
                self.assertEqual(listed(args), names)

    def test_the_same_full_name_twice_stops_the_program_before_any_test(self):
        source = "tests/programs/duplicate_names/"
        line = ('fatal error: two tests are named "ring::pushes" (%sfirst.cpp:7 and '
                '%ssecond.cpp:9): put one of them in another suite or rename it\n'
                % (source, source)).encode()
        for args in ([], ["--list"], ["--exact", "ring::only_here"]):
            with self.subTest(args=args):
                result = run(args, executable=program("duplicate_names"))
                self.assertEqual((result.stdout, result.stderr, result.status), (b"", line, 101))


    def test_a_suite_in_an_anonymous_namespace_names_only_the_tests_inside_it(self):
        # tests/programs/anonymous_suite_tests/: each test's name says which suite it should have.
        names = [
            "after_the_namespace",
            "anonymous::in_the_anonymous_namespace_again",
            "anonymous::inside",
            "file::after_its_anonymous_namespace",
            "file::after_the_anonymous_namespace",
            "file::at_the_end",
            "file::before_the_namespaces",
            "file::in_a_namespace_without_a_suite",
            "in_an_anonymous_namespace_before_its_suite",
            "in_an_anonymous_namespace_without_a_suite",
            "inner::in_a_namespace_with_a_suite",
            "only_here::inside_the_namespace",
            "outer::anonymous::inside",
        ]
        result = run(["--list"], executable=program("anonymous_suite_tests"))
        self.assert_completes(result, "".join("%s: test\n" % name for name in names).encode()
                              + b"\n13 tests, 0 benchmarks\n")


class RunTest(ProgramTestCase):
    def test_every_case_gets_its_verdict_and_fixtures_tear_down_after_every_body(self):
        result = structure(["--test-threads", "1"])
        self.assertEqual((normalised(result.stdout), result.stderr, result.status),
                         (PRETTY_RUN, b"", 101))

    def test_set_up_and_tear_down_frame_every_body_whatever_it_does(self):
        with tempfile.TemporaryDirectory() as directory:
            log = os.path.join(directory, "log")
            result = structure(["--test-threads", "1", "ring::fixture_"],
                               env={"STRUCTURE_LOG": log})
            self.assertEqual((result.status, result.stderr), (101, b""))
            with open(log) as notes:
                self.assertEqual(notes.read().split("\n"), [
                    "set-up", "body", "tear-down",  # fails a check
                    "set-up", "body", "tear-down",  # passes
                    "set-up",  # the set-up fails: no body, nothing to tear down
                    "set-up", "body", "tear-down",  # skips
                    "set-up", "body", "tear-down", "tear-down went on",  # the tear-down checks
                    "set-up", "body", "tear-down",  # the tear-down throws
                    "set-up", "body", "tear-down",  # the body throws
                    ""])

    def test_verdicts_are_the_same_in_parallel_and_shuffled(self):
        verdict_line = re.compile(r"^test (.+?) \.\.\. (.+)$", re.MULTILINE)
        for args in (["--test-threads", "2"], ["--test-threads", "3"] + GATE_ARGS +
                     ["--shuffle-seed", "7"]):
            with self.subTest(args=args):
                result = structure(args, env=GATE_ENV)
                self.assertEqual((result.status, result.stderr), (101, b""))
                self.assertEqual(dict(verdict_line.findall(result.stdout.decode())), VERDICTS)

    def test_a_passing_fixture_shows_set_up_body_and_tear_down_in_order(self):
        result = structure(["--exact", "ring::fixture_passes", "--show-output"])
        self.assertEqual((normalised(result.stdout), result.stderr, result.status), (
            "\nrunning 1 test\ntest ring::fixture_passes ... ok\n\nsuccesses:\n\n"
            "---- ring::fixture_passes stdout ----\nset-up\nbody\ntear-down\n\n"
            "successes:\n    ring::fixture_passes\n\ntest result: ok. 1 passed; 0 failed; "
            "0 ignored; 0 measured; 24 filtered out; finished in {t}s\n\n", b"", 0))


class ReportTest(ProgramTestCase):
    def test_junit_classes_are_suites(self):
        result = structure(JUNIT + ["--test-threads", "1"], env=GATE_ENV)
        self.assertEqual((result.status, result.stderr), (101, b""))
        root = ElementTree.fromstring(result.stdout)
        suite = root.find("testsuite")
        self.assertEqual(suite.attrib, {"name": "test", "package": "test", "id": "0",
                                        "errors": "0", "failures": "6", "tests": "25",
                                        "skipped": "3"})
        expected = []
        for name in NAMES:
            parts = name.split("::")
            if name == "outside_any_suite":
                expected.append(("test", name))
            elif parts[0] == "codec":
                expected.append(("codec::ini", "::".join(parts[2:])))
            else:
                expected.append((parts[0], "::".join(parts[1:])))
        self.assertEqual([(case.get("classname"), case.get("name"))
                          for case in suite.iter("testcase")], expected)
        failed = [case.get("name") for case in suite.iter("testcase")
                  if case.find("failure") is not None]
        self.assertEqual(failed, ["fixture_fails_a_check", "fixture_set_up_fails",
                                  "fixture_tear_down_fails_a_check", "fixture_tear_down_throws",
                                  "fixture_throws",
                                  "parses_port::high"])
        xmllint = require_tool("xmllint")
        with tempfile.NamedTemporaryFile(suffix=".xml") as report:
            report.write(result.stdout)
            report.flush()
            valid = subprocess.run([xmllint, "--noout", "--schema", SCHEMA, report.name],
                                   capture_output=True, timeout=30)
            self.assertEqual(valid.returncode, 0, valid.stderr)

    def test_json_events_carry_full_names(self):
        result = structure(JSON + ["--test-threads", "1"], env=GATE_ENV)
        self.assertEqual((result.status, result.stderr), (101, b""))
        events = [json.loads(line) for line in result.stdout.decode().splitlines()]
        finished = [(event["name"], event["event"]) for event in events
                    if event["type"] in ("test", "bench") and event["event"] != "started"]
        words = {"ok": "ok", "FAILED": "failed", "ignored": "ignored",
                 "ignored, no ring today": "ignored", "ignored, not supported": "ignored"}
        self.assertEqual(finished, [(name, words[verdict]) for name, verdict in VERDICTS.items()])


class CtestTest(ProgramTestCase):
    """The discovery script of hwsuite_discover_tests, on the program, and CTest on its list."""

    def setUp(self):
        self.cmake = require_tool("cmake")
        self.ctest_path = require_tool("ctest")
        self.directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.directory)
        script = os.path.join(os.environ["HWSUITE_SOURCE_DIR"], "cmake",
                              "hwsuite_discover_tests_script.cmake")
        tests = os.path.join(self.directory, "tests.cmake")
        subprocess.run([self.cmake, "-D", "TEST_EXECUTABLE=" + program("structure_tests"),
                        "-D", "CTEST_FILE=" + tests, "-P", script],
                       check=True, capture_output=True, timeout=120)
        with open(os.path.join(self.directory, "CTestTestfile.cmake"), "w") as testfile:
            testfile.write('include("%s")\n' % tests)

    def ctest(self, *args):
        completed = subprocess.run([self.ctest_path] + list(args), cwd=self.directory,
                                   capture_output=True, timeout=300)
        return completed.returncode, completed.stdout.decode()

    def registered(self, *args):
        status, output = self.ctest("-N", *args)
        self.assertEqual(status, 0, output)
        return re.findall(r"^\s*Test\s+#\d+: (.*)$", output, re.MULTILINE)

    def test_every_full_name_is_a_ctest_test_and_a_suite_is_selected_by_its_prefix(self):
        self.assertEqual(self.registered(), NAMES)
        self.assertEqual(self.registered("-R", "ring::"),
                         [name for name in NAMES if name.startswith("ring::")])

    def test_ctest_runs_a_suite_with_one_verdict_per_case(self):
        status, output = self.ctest("-R", "^ring::parses_port::|^codec::ini::|v6", "-j2")
        self.assertNotEqual(status, 0, output)
        outcomes = dict(re.findall(r"Test\s+#\d+: (.+?) \.+\**\s*(Passed|Failed|Skipped)",
                                   output))
        self.assertEqual(outcomes, {
            "codec::ini::needs_a_file": "Skipped",
            "codec::ini::option::a+b (x|y)": "Passed",
            "codec::ini::option::c.d *$^?{}": "Skipped",
            "codec::ini::reads_line::0": "Passed",
            "codec::ini::reads_line::1": "Passed",
            "codec::ini::reads_line::2": "Passed",
            "codec::ini::starts_empty": "Passed",
            "net::reaches::::1 \"v6\" (=) \\": "Passed",
            "ring::parses_port::high": "Failed",
            "ring::parses_port::http": "Passed",
            "ring::parses_port::zero": "Passed",
        })


if __name__ == "__main__":
    unittest.main()
