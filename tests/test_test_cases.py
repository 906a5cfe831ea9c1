"""Test executables built on the harness: what their tests do, and how each report shows it."""

import json
import os
import re
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from run_program import GATE_ARGS, GATE_ENV, ProgramTestCase, program, require_tool, run
from test_reports import SCHEMA

JSON = GATE_ARGS + ["--format", "json"]
JUNIT = GATE_ARGS + ["--format", "junit"]

# Every test of sample_tests and its verdict in a default run.
VERDICTS = {
    "bench_sum": "ok",
    "crashes": "FAILED",
    "exits": "FAILED",
    "fails_a_comparison": "FAILED",
    "fails_an_assertion": "FAILED",
    "fails_with_a_message": "FAILED",
    "ignored_test": "ignored",
    "passes": "ok",
    "passes_with_output": "ok",
    "should_fail_and_does": "ok",
    "should_fail_but_passes": "FAILED",
    "should_fail_with_any_failure": "ok",
    "should_fail_with_other_text": "FAILED",
    "throws_an_exception": "FAILED",
}
FAILED = sorted(name for name, verdict in VERDICTS.items() if verdict == "FAILED")

_TEST_LINE = re.compile(rb"^test (\w+) \.\.\. (ok|FAILED|ignored|bench:.*)$", re.MULTILINE)


def sample(args, env=None, **kwargs):
    return run(args, env=env, executable=program("sample_tests"), **kwargs)


def odd(args, env=None):
    return run(args, env=env, executable=program("odd_output_tests"))


def verdicts(output):
    """The verdict of each test line of a pretty report, by name."""
    return {name.decode(): verdict.decode() for name, verdict in _TEST_LINE.findall(output)}


def section(output, title):
    """The text of the section that starts with "\\n{title}:\\n" up to its second header."""
    header = b"\n" + title + b":\n"
    start = output.index(header) + len(header)
    return output[start:output.index(header, start)]


def json_lines(output):
    return [json.loads(line) for line in output.decode("utf-8").splitlines()]


class PrettyRunTest(ProgramTestCase):
    def test_every_kind_of_test_gets_its_verdict(self):
        for threads in ("1", "2", "4"):
            with self.subTest(threads=threads):
                result = sample(["--test-threads", threads])
                self.assertEqual((result.status, result.stderr), (101, b""))
                self.assertEqual(verdicts(result.stdout), VERDICTS)
                self.assertTrue(result.stdout.startswith(b"\nrunning 14 tests\n"))
                self.assertRegex(result.stdout, rb"\n\ntest result: FAILED\. 5 passed; 8 failed; 1 "
                                 rb"ignored; 0 measured; 0 filtered out; finished in \d+\.\d\ds\n\n$")
                names = section(result.stdout, b"failures")
                self.assertEqual(re.findall(rb"---- (\w+) stdout ----", names),
                                 [name.encode() for name in FAILED])

    def test_failures_say_why(self):
        output = sample([]).stdout
        expected = {
            "fails_an_assertion": [b"output before the failure\n",
                                   b"sample_tests.cpp:", b": assertion failed: 2 + 2 == 5\n"],
            "fails_a_comparison": [b"assertion failed: frame.size() == 42\n   left: 3\n  right: 42\n"],
            "fails_with_a_message": [b": boom\n"],
            "throws_an_exception": [b"the test threw an exception: decoder out of range"],
            "crashes": [b"about to crash\n",
                        b"the test's process was killed by signal 6 (Aborted)"],
            "exits": [b"the test ended its process with exit status 3"],
            "should_fail_but_passes": [b"the test did not fail, and it should have"],
            "should_fail_with_other_text": [b"does not contain the expected text",
                                            b"failure: tests/programs/sample_tests.cpp:",
                                            b": too long\n", b"expected text: too short"],
        }
        for name, fragments in expected.items():
            with self.subTest(test=name):
                start = output.index(b"---- %s stdout ----\n" % name.encode())
                entry = output[start:output.index(b"\n---- ", start + 1)
                               if b"\n---- " in output[start + 1:] else len(output)]
                for fragment in fragments:
                    self.assertIn(fragment, entry)

    def test_all_passing_exits_zero(self):
        result = sample(["--exact", "passes", "passes_with_output", "should_fail_and_does",
                         "should_fail_with_any_failure"])
        self.assertEqual(result.status, 0)
        self.assertEqual(set(verdicts(result.stdout).values()), {"ok"})
        self.assertIn(b"test result: ok. 4 passed; 0 failed; 0 ignored; 0 measured; "
                      b"10 filtered out", result.stdout)
        self.assertNotIn(b"failures:", result.stdout)

    def test_terse_writes_one_character_per_test(self):
        result = sample(["-q", "--test-threads", "1"])
        self.assertEqual(result.status, 101)
        lines = result.stdout.split(b"\n")
        self.assertEqual(lines[:2], [b"", b"running 14 tests"])
        self.assertEqual(sorted(lines[2].decode()), sorted("i" + "." * 5 + "F" * 8))
        self.assertIn(b"\nfailures:\n", result.stdout)


class SelectionTest(ProgramTestCase):
    CASES = [
        (["passes"], ["passes", "passes_with_output", "should_fail_but_passes"]),
        (["--exact", "passes"], ["passes"]),
        (["passes", "exits"], ["exits", "passes", "passes_with_output", "should_fail_but_passes"]),
        (["--skip", "fail", "--skip", "crash"],
         ["bench_sum", "exits", "ignored_test", "passes", "passes_with_output",
          "throws_an_exception"]),
        (["--exact", "--skip", "passes", "passes"], []),
        (["--ignored"], ["ignored_test"]),
        (["--include-ignored", "ignored"], ["ignored_test"]),
        (["--bench"], ["bench_sum"]),
        (["--bench", "--test", "bench"], ["bench_sum"]),
        (GATE_ARGS + ["--exclude-should-panic", "should"], []),
    ]

    def test_filters_pick_the_tests(self):
        for args, expected in self.CASES:
            with self.subTest(args=args):
                result = sample(args, env=GATE_ENV)
                self.assertEqual(sorted(verdicts(result.stdout)), expected)
                self.assertIn(b"\nrunning %d test" % len(expected), result.stdout)
                self.assertIn(b"; %d filtered out;" % (14 - len(expected)), result.stdout)

    def test_ignored_tests_run_when_asked(self):
        self.assertEqual(verdicts(sample(["ignored"]).stdout), {"ignored_test": "ignored"})
        for flag in ("--ignored", "--include-ignored"):
            with self.subTest(flag=flag):
                result = sample([flag, "ignored"])
                self.assertEqual(verdicts(result.stdout), {"ignored_test": "FAILED"})
                self.assertIn(b"an ignored test ran", result.stdout)

    def test_a_benchmark_runs_once_as_a_test_and_is_measured_with_bench(self):
        self.assertEqual(verdicts(sample(["bench"]).stdout), {"bench_sum": "ok"})
        result = sample(["--bench", "bench"])
        self.assertEqual(result.status, 0)
        # Whole nanoseconds grouped in threes, or (below 1 ns, as an optimised build may
        # measure this body) decimals, the deviation with as many as the median.
        self.assertRegex(result.stdout, rb"test bench_sum \.\.\. bench: "
                                        rb"(\d{1,3}(,\d{3})* ns/iter \(\+/- \d{1,3}(,\d{3})*\)"
                                        rb"|[01]\.\d\d ns/iter \(\+/- [\d,]+\.\d\d\)"
                                        rb"|0\.\d{3} ns/iter \(\+/- [\d,]+\.\d{3}\))\n")
        self.assertIn(b"0 passed; 0 failed; 0 ignored; 1 measured;", result.stdout)

    def test_listing_shows_each_test_then_the_summary(self):
        result = sample(["--list", "fails"])
        self.assertEqual((result.status, result.stdout),
                         (0, b"fails_a_comparison: test\nfails_an_assertion: test\n"
                             b"fails_with_a_message: test\n\n3 tests, 0 benchmarks\n"))
        self.assertEqual(sample(["--list", "-q", "bench"]).stdout, b"bench_sum: benchmark\n")
        self.assertTrue(sample(["--list"]).stdout.endswith(b"\n\n13 tests, 1 benchmark\n"))


class OrderTest(ProgramTestCase):
    def started(self, args):
        return [line["name"] for line in json_lines(sample(JSON + args, env=GATE_ENV).stdout)
                if line["type"] != "suite" and line["event"] == "started"]

    def test_the_same_seed_gives_the_same_order(self):
        # "started" is sent as a test starts in its worker: with one thread the events show
        # the order; with more, tests start side by side, and each starts once.
        orders = {threads: self.started(["--shuffle-seed", "7", "--test-threads", threads])
                  for threads in ("1", "2", "3")}
        self.assertEqual(orders["1"], self.started(["--shuffle-seed", "7", "--test-threads", "1"]))
        self.assertEqual(sorted(orders["1"]), sorted(set(VERDICTS)))
        self.assertEqual(sorted(orders["2"]), sorted(orders["1"]))
        self.assertEqual(sorted(orders["3"]), sorted(orders["1"]))
        self.assertNotEqual(orders["1"], self.started(["--shuffle-seed", "8"]))
        self.assertNotEqual(orders["1"], sorted(orders["1"]))

    def test_without_shuffle_tests_start_in_name_order(self):
        ignored_first = self.started(["--test-threads", "1"])
        self.assertEqual(ignored_first[0], "ignored_test")
        self.assertEqual(ignored_first[1:], sorted(set(VERDICTS) - {"ignored_test"}))

    def test_fail_fast_starts_nothing_after_the_first_failure(self):
        result = sample(GATE_ARGS + ["--fail-fast", "--test-threads", "1"], env=GATE_ENV)
        self.assertEqual(result.status, 101)
        ran = verdicts(result.stdout)
        # In name order the first test to fail is "crashes".
        self.assertEqual(ran, {"ignored_test": "ignored", "bench_sum": "ok", "crashes": "FAILED"})


class CaptureTest(ProgramTestCase):
    OUTPUT = [b"printed to stdout\n", b"printed to stderr\n", b"written to fd 1\n"]

    def test_output_is_captured_and_shown_on_request(self):
        quiet = sample(["passes_with_output"])
        self.assertEqual((quiet.status, quiet.stderr), (0, b""))
        for line in self.OUTPUT:
            self.assertNotIn(line, quiet.stdout)
        shown = sample(["passes_with_output", "--show-output"])
        successes = section(shown.stdout, b"successes")
        self.assertIn(b"---- passes_with_output stdout ----\n", successes)
        for line in self.OUTPUT:
            self.assertIn(line, successes)
        self.assertIn(b"\nsuccesses:\n    passes_with_output\n", shown.stdout)

    def test_without_capture_output_goes_straight_through(self):
        for args, env in ((["--no-capture"], None), ([], {"TEST_NOCAPTURE": "1"})):
            with self.subTest(args=args, env=env):
                result = sample(args + ["passes_with_output"], env=env)
                self.assertEqual(result.status, 0)
                self.assertIn(b"printed to stdout\n", result.stdout)
                self.assertIn(b"written to fd 1\n", result.stdout)
                self.assertEqual(result.stderr, b"printed to stderr\n")

    def test_in_process_runs_capture_too_and_a_crash_ends_the_harness(self):
        args = GATE_ARGS + ["--force-run-in-process"]
        result = sample(args + ["passes", "fails_an", "--show-output"], env=GATE_ENV)
        self.assertEqual(result.status, 101)
        self.assertEqual(verdicts(result.stdout), {
            "fails_an_assertion": "FAILED", "passes": "ok", "passes_with_output": "ok",
            "should_fail_but_passes": "FAILED"})
        self.assertIn(b"printed to stderr\n", section(result.stdout, b"successes"))
        crashed = sample(args + ["--exact", "crashes"], env=GATE_ENV)
        self.assertEqual(crashed.status, -6)

    def test_the_log_file_gets_one_line_per_result(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "log.txt")
            result = sample(["--logfile", path, "--test-threads", "1", "passes", "ignored"])
            self.assertEqual(result.status, 101)
            with open(path, "rb") as log:
                self.assertEqual(log.read(), b"ignored ignored_test\nok passes\n"
                                             b"ok passes_with_output\n"
                                             b"failed should_fail_but_passes\n")


class HostileTestTest(ProgramTestCase):
    def test_a_test_that_forks_is_reported_once(self):
        for args in ([], GATE_ARGS + ["--force-run-in-process"]):
            with self.subTest(args=args):
                result = odd(args + ["forks"], env=GATE_ENV)
                self.assertEqual(result.status, 0)
                self.assertEqual(result.stdout.count(b"test forks_and_returns_in_both ... ok\n"),
                                 1)
                self.assertEqual(result.stdout.count(b"test result:"), 1)


class MachineReportTest(ProgramTestCase):
    def test_json_events_for_each_test(self):
        lines = json_lines(sample(JSON + ["passes", "ignored", "crash"], env=GATE_ENV).stdout)
        self.assertEqual(lines[0], {"type": "suite", "event": "started", "test_count": 5})
        ends = {line["name"]: line for line in lines[1:-1] if line["event"] != "started"}
        self.assertEqual({name: line["event"] for name, line in ends.items()}, {
            "crashes": "failed", "ignored_test": "ignored", "passes": "ok",
            "passes_with_output": "ok", "should_fail_but_passes": "failed"})
        self.assertEqual(ends["crashes"]["stdout"], "about to crash\n")
        self.assertIn("signal 6", ends["crashes"]["message"])
        self.assertNotIn("stdout", ends["passes_with_output"])
        for line in lines[1:-1]:
            self.assertEqual(list(line)[:3], ["type", "event", "name"])
        self.assertEqual(lines[-1]["event"], "failed")
        self.assertEqual((lines[-1]["passed"], lines[-1]["failed"], lines[-1]["ignored"],
                          lines[-1]["filtered_out"]), (2, 2, 1, 9))

    def test_json_started_is_sent_as_each_test_starts(self):
        for args in (["--test-threads", "1"], ["--force-run-in-process"]):
            with self.subTest(args=args):
                lines = json_lines(sample(JSON + args + ["passes", "fails"], env=GATE_ENV).stdout)
                names = ["fails_a_comparison", "fails_an_assertion", "fails_with_a_message",
                         "passes", "passes_with_output", "should_fail_but_passes"]
                ends = ["failed", "failed", "failed", "ok", "ok", "failed"]
                expected = []
                for name, end in zip(names, ends):
                    expected += [("started", name), (end, name)]
                self.assertEqual([(line["event"], line["name"]) for line in lines[1:-1]],
                                 expected)

    def test_json_listing_and_timing(self):
        lines = json_lines(sample(["--list"] + JSON + ["ignored", "bench"], env=GATE_ENV).stdout)
        self.assertEqual(lines[1:3], [
            {"type": "bench", "event": "discovered", "name": "bench_sum", "ignored": False},
            {"type": "test", "event": "discovered", "name": "ignored_test", "ignored": True}])
        self.assertEqual(lines[-1]["total"], 2)
        timed = json_lines(sample(JSON + ["--report-time", "--exact", "passes"],
                                  env=GATE_ENV).stdout)
        self.assertIsInstance(timed[2]["exec_time"], float)

    def test_hostile_output_keeps_every_line_parseable(self):
        result = odd(JSON + ["--show-output"], env=GATE_ENV)
        self.assertEqual(result.status, 101)
        for raw in result.stdout.split(b"\n")[:-1]:
            json.loads(raw.decode("utf-8"))
            jq = subprocess.run([require_tool("jq"), "-e", "."], input=raw, capture_output=True)
            self.assertEqual(jq.returncode, 0, raw)
        lines = {line.get("name"): line for line in json_lines(result.stdout)}
        hostile = lines["prints_hostile_bytes"]["stdout"]
        self.assertIn('quote " backslash \\ tab \t cr \r ctrl \x01 esc \x1b[31m del \x7f', hostile)
        self.assertIn(" bad \xff\xfe\xc3 utf8 é cdata ]]>", hostile)
        self.assertIn("nul \x00 byte\n", hostile)
        long_output = lines["prints_a_lot"]["stdout"]
        self.assertLess(len(long_output), 1100000)
        self.assertRegex(long_output, r"\[\d+ more bytes not shown\]\n$")

    def test_junit_document_validates_with_failures_and_hostile_output(self):
        for runner, args in ((sample, []), (odd, ["--show-output"])):
            with self.subTest(program=runner.__name__):
                result = runner(JUNIT + args, env=GATE_ENV)
                self.assertEqual(result.status, 101)
                self.assertEqual(result.stdout.count(b"\n"), 1)
                with tempfile.NamedTemporaryFile(suffix=".xml") as report:
                    report.write(result.stdout)
                    report.flush()
                    valid = subprocess.run([require_tool("xmllint"), "--noout", "--schema",
                                            SCHEMA, report.name],
                                           capture_output=True, timeout=30)
                    self.assertEqual(valid.returncode, 0, valid.stderr)
                suite = ElementTree.fromstring(result.stdout)[0]
                cases = {case.get("name"): case for case in suite.iter("testcase")}
                self.assertEqual(int(suite.get("tests")), len(cases))
                self.assertEqual(int(suite.get("failures")),
                                 sum(1 for case in cases.values() if case.find("failure") is not None))
        sample_suite = ElementTree.fromstring(sample(JUNIT, env=GATE_ENV).stdout)[0]
        self.assertEqual((sample_suite.get("tests"), sample_suite.get("failures"),
                          sample_suite.get("skipped")), ("14", "8", "1"))
        skipped = [case.get("name") for case in sample_suite.iter("testcase")
                   if case.find("skipped") is not None]
        self.assertEqual(skipped, ["ignored_test"])


if __name__ == "__main__":
    unittest.main()
