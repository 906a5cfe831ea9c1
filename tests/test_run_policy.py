"""What a run does between tests: stopping after a failure, keeping each test's output its own,
and bounding what a failure carries; in worker processes and in the harness's own process."""

import json
import os
import unittest

from run_program import GATE_ARGS, GATE_ENV, ProgramTestCase, program, run

JSON = GATE_ARGS + ["--format", "json"]
# Where the tests run: one worker process, or the harness's own process.
MODES = {"worker": ["--test-threads", "1"], "in process": ["--force-run-in-process"]}

KEPT_BYTES = 1 << 20


def events(program_name, args):
    """The status and the JSON events of a run, each as a dict, without the elapsed time."""
    result = run(JSON + args, env=GATE_ENV, executable=program(program_name))
    lines = [json.loads(line) for line in result.stdout.decode("utf-8").splitlines()]
    for line in lines:
        line.pop("exec_time", None)
    return result.status, lines


def test_events(lines):
    """(event, name) of each line about a test, in order."""
    return [(line["event"], line["name"]) for line in lines if line["type"] != "suite"]


class FailFastTest(ProgramTestCase):
    def test_nothing_starts_after_an_ordinary_failed_check(self):
        # In name order the comparison fails first; the two passing tests after it must not
        # start, neither in a worker that could have been handed them with it nor afterwards.
        for mode, args in MODES.items():
            with self.subTest(mode=mode):
                status, lines = events("verdict_tests", args + [
                    "--fail-fast", "--exact", "fails_a_comparison", "passes", "passes_quietly"])
                self.assertEqual(status, 101)
                self.assertEqual(test_events(lines), [("started", "fails_a_comparison"),
                                                      ("failed", "fails_a_comparison")])
                self.assertEqual(lines[-1], {"type": "suite", "event": "failed", "passed": 0,
                                             "failed": 1, "ignored": 0, "measured": 0,
                                             "filtered_out": 17})

    def test_a_run_that_passes_runs_everything(self):
        for mode, args in MODES.items():
            with self.subTest(mode=mode):
                status, lines = events("verdict_tests", args + [
                    "--fail-fast", "--exact", "passes", "passes_quietly", "should_fail_and_does"])
                self.assertEqual(status, 0)
                self.assertEqual([name for event, name in test_events(lines) if event == "ok"],
                                 ["passes", "passes_quietly", "should_fail_and_does"])

    def test_measured_benchmarks_do_not_run_after_a_failed_test(self):
        status, lines = events("verdict_tests", [
            "--fail-fast", "--test", "--bench", "--exact", "bench_runs_once", "exits"])
        self.assertEqual(status, 101)
        self.assertEqual(test_events(lines), [("started", "exits"), ("failed", "exits")])


class CaptureTest(ProgramTestCase):
    # A worker's standard output is fully buffered, and written before anything else reaches
    # the descriptors, so the capture keeps the order of the writes; in process it keeps the
    # harness's buffering (a pipe here) and is flushed after the test.
    FIRST_OUTPUT = {
        "worker": "printed to stdout\nprinted to stderr\nwritten to fd 1\n"
                  "written to fd 2 without a line feed",
        "in process": "printed to stderr\nwritten to fd 1\nwritten to fd 2 without a line feed"
                      "printed to stdout\n",
    }

    def test_each_test_shows_only_its_own_output(self):
        # One after another in one capture: what the first wrote must not reach the others.
        for mode, args in MODES.items():
            with self.subTest(mode=mode):
                status, lines = events("verdict_tests", args + [
                    "--show-output", "--exact", "passes_and_prints", "passes_and_prints_again",
                    "passes_quietly"])
                self.assertEqual(status, 0)
                shown = {line["name"]: line.get("stdout") for line in lines
                         if line["type"] == "test" and line["event"] == "ok"}
                self.assertEqual(shown, {
                    "passes_and_prints": self.FIRST_OUTPUT[mode],
                    "passes_and_prints_again": "the second test's own output\n",
                    "passes_quietly": None})


def source_line(path, text):
    """The number of the first line of `path` (relative to the source tree) containing `text`."""
    with open(os.path.join(os.environ["HWSUITE_SOURCE_DIR"], path), encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            if text in line:
                return number
    raise AssertionError("%s has no line with %r" % (path, text))


def bounded(message):
    """A failure's own `message` as a report keeps it: cut to the bound, saying how much was
    dropped (the harness's words and the location follow it)."""
    if len(message) <= KEPT_BYTES:
        return message
    return message[:KEPT_BYTES] + "\n[%d more bytes not shown]" % (len(message) - KEPT_BYTES)


class FailureBoundTest(ProgramTestCase):
    SOURCE = "tests/programs/large_failure_tests.cpp"
    SIDE = 1500000

    def expected_messages(self):
        """Each failure's message: its location when it has one, then its own text bounded."""
        at = "%s:%%d: " % self.SOURCE
        return {
            "fails_a_huge_comparison":
                at % source_line(self.SOURCE, "HW_ASSERT_EQ(left, right)")
                + "assertion failed: " + bounded('left == right\n   left: "%s"\n  right: "%s"'
                                                 % ("l" * self.SIDE, "r" * self.SIDE)),
            "fails_with_a_huge_message":
                at % source_line(self.SOURCE, "HW_FAIL(message") + bounded("m" * self.SIDE),
            "throws_a_huge_exception":
                at % source_line(self.SOURCE, "HW_TEST(throws_a_huge_exception)")
                + "the test threw std::runtime_error: " + bounded("e" * self.SIDE),
        }

    def test_a_failure_message_is_cut_to_the_bound_and_says_how_much_was_dropped(self):
        expected = self.expected_messages()
        for mode, args in MODES.items():
            with self.subTest(mode=mode):
                status, lines = events("large_failure_tests", args)
                self.assertEqual(status, 101)
                messages = {line["name"]: line.get("message") for line in lines
                            if line["type"] == "test" and line["event"] == "failed"}
                self.assertEqual(messages.keys(), expected.keys())
                for name, message in expected.items():
                    # Compared by length and ends first, so that a failure does not print
                    # megabytes.
                    self.assertEqual((len(messages[name]), messages[name][-80:]),
                                     (len(message), message[-80:]), name)
                    self.assertTrue(messages[name] == message, name)


if __name__ == "__main__":
    unittest.main()
