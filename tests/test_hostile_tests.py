"""A run that survives its tests: hostile test bodies, hangs and time limits, interruption.

Every run here starts the test program in a session of its own, so that a test that signals
its process group can never reach the test runner, whatever the harness does.
"""

import itertools
import json
import os
import signal
import subprocess
import tempfile
import time
import xml.etree.ElementTree as ElementTree

from run_program import (GATE_ARGS, GATE_ENV, ProgramTestCase, binary, normalise_time, program,
                         require_tool)
from test_reports import SCHEMA

TIMEOUT_SECONDS = 60
JSON = GATE_ARGS + ["--format", "json"]
JUNIT = GATE_ARGS + ["--format", "junit"]

# Each test of the default run of hostile_tests, its result event in a run with workers, and
# its exact failure message (None: passed).
VERDICTS = {
    "a_passes": None,
    "b_signals_its_process_group": "the test's process was killed by signal 15 (Terminated)",
    "c_drops_o_append_on_its_output": None,
    "d_prints_after_the_flags_changed": None,
    "e_prints_a_partial_line_then_aborts": "the test's process was killed by signal 6 (Aborted)",
    "f_leaves_a_child_holding_its_descriptors_then_crashes":
        "the test's process was killed by signal 6 (Aborted)",
    "g_leaves_a_child_running": None,
    "h_closes_every_descriptor": "the test closed the harness's connection to its worker",
    "i_writes_what_xml_forbids":
        "tests/programs/hostile_tests.cpp:%d: failed with \uffff in its message",
    "j_crashes_after_a_second": "the test's process was killed by signal 6 (Aborted)",
    "k_exits_with_status_zero": "the test ended its process with exit status 0",
    "l_passes_last": None,
    "m_quick_exits_with_status_zero": "the test ended its process with exit status 0",
    "n_underscore_exits_with_status_zero": "the test ended its process with exit status 0",
    "o_underscore_capital_exits_with_status_zero":
        "the test ended its process with exit status 0",
    "p_exits_with_the_status_of_a_lost_connection":
        "the test ended its process with exit status 121",
}
# What the tests whose output matters wrote, as the report shows it.
OUTPUT = {
    "a_passes": "a passes\n",
    "c_drops_o_append_on_its_output": "written without O_APPEND\n",
    "d_prints_after_the_flags_changed": "printed whole\n",
    "e_prints_a_partial_line_then_aborts": "partial",
    "i_writes_what_xml_forbids": "noncharacters \ufffe \uffff end\n",
}
# The tests that end or signal the process they run in: with it they cannot run in process.
ENDS_ITS_PROCESS = {"b_signals_its_process_group", "e_prints_a_partial_line_then_aborts",
                    "f_leaves_a_child_holding_its_descriptors_then_crashes",
                    "g_leaves_a_child_running", "h_closes_every_descriptor",
                    "j_crashes_after_a_second", "k_exits_with_status_zero",
                    "m_quick_exits_with_status_zero", "n_underscore_exits_with_status_zero",
                    "o_underscore_capital_exits_with_status_zero",
                    "p_exits_with_the_status_of_a_lost_connection"}
SOURCE = os.path.join(os.environ.get("HWSUITE_SOURCE_DIR", ".."), "tests", "programs",
                      "hostile_tests.cpp")


def source_line(snippet):
    with open(SOURCE, encoding="utf-8") as source:
        return next(number for number, line in enumerate(source, 1) if snippet in line)


def expected_message(name):
    message = VERDICTS[name]
    if name == "i_writes_what_xml_forbids":
        message = message % source_line('HW_FAIL("failed with')
    return message


def executables():
    """The hostile test program, and its fully static twin when the build has one."""
    static = os.environ.get("HWSUITE_PROGRAM_hostile_tests_static")
    return [program("hostile_tests")] + ([static] if static else [])


def start(args, env=None, executable=None):
    return subprocess.Popen([executable or program("hostile_tests")] + args,
                            env=dict(GATE_ENV, **(env or {})), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            start_new_session=True)


def finish(process):
    try:
        stdout, stderr = process.communicate(timeout=TIMEOUT_SECONDS)
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
    return stdout, stderr, process.returncode


def hostile(args, env=None, executable=None):
    return finish(start(args, env, executable))


def json_lines(stdout):
    return [json.loads(line) for line in stdout.decode("utf-8").splitlines()]


def results(lines):
    """Each test's result events, by name."""
    found = {}
    for line in lines:
        if line["type"] == "test" and line["event"] != "started":
            found.setdefault(line["name"], []).append(line)
    return found


def gone(pid):
    """Whether process `pid` has ended (a zombie counts as ended)."""
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


class HostileTestsTest(ProgramTestCase):
    def assert_valid_junit(self, document):
        with tempfile.NamedTemporaryFile(suffix=".xml") as report:
            report.write(document)
            report.flush()
            valid = subprocess.run([require_tool("xmllint"), "--noout", "--schema", SCHEMA,
                                    report.name], capture_output=True, timeout=30)
        self.assertEqual(valid.returncode, 0, valid.stderr)
        return ElementTree.fromstring(document)[0]

    def test_every_test_gets_one_verdict_and_keeps_its_output_in_workers(self):
        for threads in ("1", "3"):
            with self.subTest(threads=threads), tempfile.TemporaryDirectory() as directory:
                pid_file = os.path.join(directory, "children")
                stdout, stderr, status = hostile(
                    JSON + ["--show-output", "--report-time", "--test-threads", threads],
                    env={"HOSTILE_PID_FILE": pid_file})
                self.assertEqual((status, stderr), (101, b""))
                lines = json_lines(stdout)
                found = results(lines)
                self.assertEqual(sorted(found), sorted(set(VERDICTS) | {"hangs", "stops_itself"}))
                started = [line["name"] for line in lines
                           if line["type"] == "test" and line["event"] == "started"]
                self.assertEqual(sorted(started), sorted(found))
                for name, events in found.items():
                    self.assertEqual(len(events), 1, name)
                    if name in VERDICTS:
                        self.assertEqual((events[0]["event"], events[0].get("message")),
                                         ("failed" if VERDICTS[name] else "ok",
                                          expected_message(name)), name)
                for name, output in OUTPUT.items():
                    self.assertEqual(found[name][0].get("stdout"), output, name)
                self.assertGreaterEqual(found["j_crashes_after_a_second"][0]["exec_time"], 1.0)
                failed = sum(1 for message in VERDICTS.values() if message)
                self.assertEqual({key: lines[-1][key] for key in
                                  ("event", "passed", "failed", "ignored", "filtered_out")},
                                 {"event": "failed", "passed": len(VERDICTS) - failed,
                                  "failed": failed, "ignored": 2, "filtered_out": 0})
                # What the tests started ended with their worker.
                with open(pid_file, encoding="utf-8") as children:
                    pids = [int(line) for line in children.read().split()]
                self.assertEqual(len(pids), 2)
                deadline = time.monotonic() + 10
                while not all(gone(pid) for pid in pids) and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertTrue(all(gone(pid) for pid in pids), pids)

    def test_the_junit_document_validates_whatever_the_tests_did(self):
        for args in (["--test-threads", "2"],
                     ["--force-run-in-process"] + ["--skip=" + name for name in ENDS_ITS_PROCESS]):
            with self.subTest(args=args[:1]):
                stdout, stderr, status = hostile(JUNIT + ["--show-output"] + args)
                self.assertEqual((status, stderr), (101, b""))
                suite = self.assert_valid_junit(stdout)
                cases = {case.get("name"): case for case in suite.iter("testcase")}
                self.assertEqual(int(suite.get("tests")), len(cases))
                text = cases["i_writes_what_xml_forbids"]
                self.assertEqual(text.find("system-out").text,
                                 "noncharacters \\xef\\xbf\\xbe \\xef\\xbf\\xbf end\n")
                self.assertTrue(text.find("failure").get("message").startswith(
                    "tests/programs/hostile_tests.cpp:%d: failed with \\xef\\xbf\\xbf in its "
                    "message" % source_line('HW_FAIL("failed with')))

    def test_a_static_program_ends_its_workers_as_a_dynamic_one_does(self):
        names = ["a_passes", "k_exits_with_status_zero", "m_quick_exits_with_status_zero",
                 "n_underscore_exits_with_status_zero",
                 "o_underscore_capital_exits_with_status_zero"]
        for executable in executables():
            with self.subTest(executable=os.path.basename(executable)):
                stdout, stderr, status = hostile(JSON + ["--test-threads", "2", "--exact"] +
                                                 names, executable=executable)
                self.assertEqual((status, stderr), (101, b""))
                self.assertEqual({name: events[0].get("message")
                                  for name, events in results(json_lines(stdout)).items()},
                                 {name: VERDICTS[name] for name in names})

    def test_in_process_a_test_that_drops_o_append_spoils_no_other_output(self):
        stdout, stderr, status = hostile(JSON + ["--show-output", "--force-run-in-process",
                                                 "--exact", "a_passes",
                                                 "c_drops_o_append_on_its_output",
                                                 "d_prints_after_the_flags_changed"])
        self.assertEqual((status, stderr), (0, b""))
        found = results(json_lines(stdout))
        self.assertEqual({name: events[0].get("stdout") for name, events in found.items()},
                         {name: OUTPUT[name] for name in found})


    def test_in_process_a_test_that_ends_the_process_fails_the_run(self):
        for executable, name in itertools.product(executables(), (
                "k_exits_with_status_zero", "m_quick_exits_with_status_zero",
                "n_underscore_exits_with_status_zero",
                "o_underscore_capital_exits_with_status_zero",
                "p_exits_with_the_status_of_a_lost_connection")):
            with self.subTest(executable=os.path.basename(executable), name=name):
                stdout, stderr, status = hostile(JSON + ["--force-run-in-process", "--exact",
                                                         name, "l_passes_last"],
                                                 executable=executable)
                self.assertEqual((status, stderr), (101, b"error: test " + name.encode() +
                                                    b" ended the harness's process while it "
                                                    b"ran\n"))
                self.assertEqual(json_lines(stdout)[-1],
                                 {"type": "test", "event": "started", "name": name})


class TimeLimitTest(ProgramTestCase):
    def test_a_hanging_test_is_stopped_at_its_limit_with_its_output(self):
        cases = [
            ({"HWSUITE_TEST_TIMEOUT": "1"}, [],
             "the test was stopped at the time-out of 1 s (HWSUITE_TEST_TIMEOUT)"),
            ({"TEST_TIME_UNIT": "10,300"}, ["--ensure-time"],
             "the test was stopped at its time limit of 300 ms"),
            ({"TEST_TIME_UNIT": "10,300", "HWSUITE_TEST_TIMEOUT": "1"}, ["--ensure-time"],
             "the test was stopped at its time limit of 300 ms"),
        ]
        for env, args, message in cases:
            for threads in ("1", "2"):
                with self.subTest(env=env, threads=threads):
                    stdout, stderr, status = hostile(
                        JSON + args + ["--test-threads", threads, "--include-ignored", "--exact",
                                       "hangs", "stops_itself", "a_passes"], env=env)
                    self.assertEqual((status, stderr), (101, b""))
                    lines = json_lines(stdout)
                    found = {name: events[0] for name, events in results(lines).items()}
                    self.assertEqual({name: (line["event"], line.get("message"),
                                             line.get("stdout"))
                                      for name, line in found.items() if name != "a_passes"},
                                     {"hangs": ("failed", message, "before the hang\n"),
                                      "stops_itself": ("failed", message, "before the stop\n")})
                    self.assertEqual(found["a_passes"]["event"], "ok")
                    self.assertEqual((lines[-1]["passed"], lines[-1]["failed"]), (1, 2))

    def test_a_malformed_time_out_stops_a_run_with_tests_only(self):
        for value in ("abc", "0", "1.5", ""):
            with self.subTest(value=value):
                stdout, stderr, status = hostile([], env={"HWSUITE_TEST_TIMEOUT": value})
                self.assertEqual((stdout, stderr, status),
                                 (b"", b"fatal error: HWSUITE_TEST_TIMEOUT is `" + value.encode() +
                                  b"`, should be a positive whole number of seconds.\n", 101))
        stdout, stderr, status = hostile([], env={"HWSUITE_TEST_TIMEOUT": "abc"},
                                         executable=binary())
        self.assertEqual((stderr, status), (b"", 0))
        self.assertIn(b"running 0 tests", stdout)


class InterruptionTest(ProgramTestCase):
    def interrupted_run(self, args, signals):
        """Starts a run of a_passes, hangs and l_passes_last, sends `signals` once `hangs` has
        started, and returns what the run wrote and its status."""
        with tempfile.TemporaryDirectory() as directory:
            started = os.path.join(directory, "started")
            process = start(args + ["--include-ignored", "--exact", "a_passes", "hangs",
                                    "l_passes_last"], env={"HOSTILE_STARTED_FILE": started})
            try:
                deadline = time.monotonic() + TIMEOUT_SECONDS
                while not os.path.exists(started) and time.monotonic() < deadline:
                    time.sleep(0.02)
                self.assertTrue(os.path.exists(started))
                time.sleep(0.1)  # the harness is waiting
                for signal_number in signals:
                    process.send_signal(signal_number)
                    time.sleep(0.2)
            finally:
                result = finish(process)
        return result

    def test_an_interrupted_run_reports_what_it_has_and_fails(self):
        for signal_number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=signal_number.name):
                stdout, stderr, status = self.interrupted_run(
                    JSON + ["--test-threads", "1"], [signal_number])
                self.assertEqual((status, stderr), (101, b""))
                lines = json_lines(stdout)
                self.assertEqual([(line["event"], line.get("name")) for line in lines[:-1]], [
                    ("started", None), ("started", "a_passes"), ("ok", "a_passes"),
                    ("started", "hangs"), ("failed", "hangs")])
                self.assertEqual((lines[4]["message"], lines[4]["stdout"]),
                                 ("interrupted", "before the hang\n"))
                self.assertEqual({key: lines[-1][key] for key in ("type", "event", "passed",
                                                                  "failed")},
                                 {"type": "suite", "event": "failed", "passed": 1, "failed": 1})
        stdout, stderr, status = self.interrupted_run(JUNIT + ["--test-threads", "2"],
                                                      [signal.SIGTERM])
        self.assertEqual((status, stderr), (101, b""))
        suite = HostileTestsTest.assert_valid_junit(self, stdout)
        cases = {case.get("name"): case for case in suite.iter("testcase")}
        self.assertEqual(cases["hangs"].find("failure").get("message"), "interrupted")
        self.assertEqual(int(suite.get("tests")), len(cases))

    def test_a_second_signal_ends_the_run_at_once(self):
        # In process the hanging test holds the harness: only the second signal ends it.
        stdout, stderr, status = self.interrupted_run(JSON + ["--force-run-in-process"],
                                                      [signal.SIGINT, signal.SIGINT])
        self.assertEqual(status, -signal.SIGINT)
        self.assertEqual(json_lines(stdout)[-1], {"type": "test", "event": "started",
                                                  "name": "hangs"})


STRAY_OUT = b"stray line on standard output\n"
STRAY_ERR = b"stray line on standard error\n"
# The tests of stray_thread_tests, in name order.
STRAY_TESTS = (["a_leaves_a_thread_writing"] + sorted("b_passes::%d" % i for i in range(12)) +
               ["c_fails"])


class StrayThreadTest(ProgramTestCase):
    """In process, a thread that a test left writing to standard output and standard error
    between the tests, and while the harness reports, never writes into the report."""

    def run_in_process(self, args):
        stdout, stderr, status = hostile(args + ["--force-run-in-process"],
                                         executable=program("stray_thread_tests"))
        # What the thread wrote once the run had given the descriptors back: whole lines only.
        self.assertEqual(stderr, STRAY_ERR * (len(stderr) // len(STRAY_ERR)))
        return stdout, status

    def split_report(self, stdout, last_line_start, ending=b"\n"):
        """The report, up to `ending` after its last line, which starts with `last_line_start`;
        what follows it must be whole lines of the thread's."""
        end = stdout.index(ending, stdout.index(last_line_start)) + len(ending)
        rest = stdout[end:]
        self.assertEqual(rest, STRAY_OUT * (len(rest) // len(STRAY_OUT)))
        return stdout[:end]

    def test_every_json_line_of_the_report_parses(self):
        stdout, status = self.run_in_process(JSON + ["--show-output"])
        self.assertEqual(status, 101)
        lines = json_lines(self.split_report(stdout, b'{ "type": "suite", "event": "failed"'))
        expected = [("suite", "started", None)]
        for name in STRAY_TESTS:
            expected += [("test", "started", name),
                         ("test", "failed" if name == "c_fails" else "ok", name)]
        expected.append(("suite", "failed", None))
        self.assertEqual([(line["type"], line["event"], line.get("name")) for line in lines],
                         expected)

    def test_the_junit_document_validates(self):
        stdout, status = self.run_in_process(JUNIT + ["--show-output"])
        self.assertEqual(status, 101)
        document = self.split_report(stdout, b"<?xml ")
        suite = HostileTestsTest.assert_valid_junit(self, document)
        self.assertEqual([case.get("name") for case in suite.iter("testcase")], STRAY_TESTS)

    def test_the_pretty_report_is_whole(self):
        stdout, status = self.run_in_process(GATE_ARGS + ["--skip", "c_fails"])
        self.assertEqual(status, 0)
        report = self.split_report(stdout, b"test result: ", b"\n\n")
        self.assertEqual(normalise_time(report),
                         b"\nrunning 13 tests\n" +
                         b"".join(b"test %s ... ok\n" % name.encode()
                                  for name in STRAY_TESTS[:-1]) +
                         b"\ntest result: ok. 13 passed; 0 failed; 0 ignored; 0 measured; "
                         b"1 filtered out; finished in {t}s\n\n")
