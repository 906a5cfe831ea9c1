"""The test-sharding protocol of build systems, with its variables set by hand: the split of
the run list across shards, the files created, written and removed, the exit status of each
shard, and the variables refused."""

import errno
import json
import os
import signal
import subprocess
import tempfile
import time
import unittest

from run_program import (GATE_ARGS, GATE_ENV, ProgramTestCase, io_error_line, program,
                         require_tool, run)
from test_reports import SCHEMA

JSON = GATE_ARGS + ["--format", "json"]
JUNIT = GATE_ARGS + ["--format", "junit"]
# Every entry of verdict_tests.
ENTRIES = 20


def verdicts(args=(), env=None, program_name="verdict_tests"):
    return run(list(args), env=env, executable=program(program_name))


def shard_env(count, index, **more):
    env = dict(GATE_ENV, TEST_TOTAL_SHARDS=str(count), TEST_SHARD_INDEX=str(index))
    env.update(more)
    return env


class Selection:
    """What one JSON run reported: the status, the tests in the order they were announced,
    the tests that failed, and the suite's counts."""

    def __init__(self, result):
        lines = [json.loads(line) for line in result.stdout.decode("utf-8").splitlines()]
        self.status = result.status
        self.announced = [line["name"] for line in lines
                          if line["type"] != "suite" and line["event"] == "started"]
        self.failed = {line["name"] for line in lines
                       if line["type"] != "suite" and line["event"] == "failed"}
        self.started = lines[0]
        self.finished = lines[-1]


class SplitTest(ProgramTestCase):
    # (arguments, extra variables, shard counts)
    CASES = [
        ([], {}, [1, 2, 4, 20]),
        (["passes"], {}, [2, 3]),
        (["--skip", "fails", "--skip", "throws"], {}, [4]),
        (["--exact", "passes", "ignored_test", "exits"], {}, [2]),
        (["--ignored"], {}, [2]),
        (["--include-ignored", "ignored"], {}, [3]),
        ([], {"TESTBRIDGE_TEST_ONLY": "passes:exits"}, [2]),
        (["--shuffle-seed", "11"], {}, [2, 4]),
    ]

    def select(self, args, env):
        # One thread: workers report a test when it starts, so only then is the order in which
        # tests are announced the order in which they were handed out.
        return Selection(verdicts(JSON + ["--test-threads", "1"] + args, env=env))

    def test_the_shards_split_the_selection_in_name_order(self):
        for args, extra, counts in self.CASES:
            unsharded = self.select(args, dict(GATE_ENV, **extra))
            self.assertNotEqual(unsharded.announced, [], args)
            in_name_order = sorted(unsharded.announced)
            for count in counts:
                with self.subTest(args=args, env=extra, shards=count):
                    union = []
                    for index in range(count):
                        shard = self.select(args, shard_env(count, index, **extra))
                        expected = in_name_order[index::count]
                        self.assertEqual(sorted(shard.announced), expected, "shard %d" % index)
                        if "--shuffle-seed" not in args:
                            # Ignored entries are reported first, then the others start in
                            # name order.
                            self.assertEqual(sorted(shard.announced, key=lambda name: (
                                name not in self.ignored(args), name)), shard.announced)
                        self.assertEqual(shard.started["test_count"], len(expected))
                        self.assertEqual(shard.finished["filtered_out"],
                                         ENTRIES - len(expected))
                        self.assertEqual(shard.failed, unsharded.failed & set(expected))
                        self.assertEqual(shard.status, 101 if shard.failed else 0)
                        union += shard.announced
                    self.assertEqual(sorted(union), in_name_order)

    def ignored(self, args):
        return {"ignored_test"} if "--ignored" not in args and "--include-ignored" not in args \
            else set()

    def test_a_shuffle_reorders_the_shard_after_the_split(self):
        env = shard_env(2, 0)
        plain = self.select([], env).announced
        shuffled = self.select(["--shuffle-seed", "11"], env)
        self.assertEqual(shuffled.started["shuffle_seed"], 11)
        self.assertEqual(sorted(shuffled.announced), sorted(plain))
        self.assertNotEqual(shuffled.announced, plain)
        self.assertEqual(self.select(["--shuffle-seed", "11"], env).announced,
                         shuffled.announced)

    def test_a_count_of_zero_runs_everything(self):
        for index in ("0", "7", "x"):
            with self.subTest(index=index):
                env = dict(GATE_ENV, TEST_TOTAL_SHARDS="0", TEST_SHARD_INDEX=index)
                self.assertEqual(len(self.select([], env).announced), ENTRIES)


class FilesTest(ProgramTestCase):
    def setUp(self):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        self.folder = directory.name
        self.status_file = os.path.join(self.folder, "shard_status")
        self.xml_file = os.path.join(self.folder, "test.xml")
        self.premature_file = os.path.join(self.folder, "premature_exit")

    def files_env(self, count, index, **more):
        return shard_env(count, index, TEST_SHARD_STATUS_FILE=self.status_file,
                         XML_OUTPUT_FILE=self.xml_file,
                         TEST_PREMATURE_EXIT_FILE=self.premature_file, **more)

    def present(self):
        return sorted(os.listdir(self.folder))

    def read_xml(self):
        with open(self.xml_file, "rb") as xml:
            return xml.read()

    def assert_valid_junit(self, document):
        valid = subprocess.run([require_tool("xmllint"), "--noout", "--schema", SCHEMA, "-"],
                               input=document, capture_output=True, timeout=30)
        self.assertEqual(valid.returncode, 0, valid.stderr)

    def test_the_markers_exist_while_the_tests_run(self):
        for index in (0, 1):
            with self.subTest(shard=index):
                result = verdicts([], self.files_env(2, index), "run_files_tests")
                self.assertEqual(result.status, 0, result.stdout)
                self.assertEqual(self.present(), ["shard_status", "test.xml"])

    def test_each_shard_writes_its_junit_document_and_keeps_its_format(self):
        for count, index in ((1, 0), (3, 1), (40, 39)):
            with self.subTest(shards=count, index=index):
                env = self.files_env(count, index)
                pretty = verdicts(["--test-threads", "1"], env)
                self.assertTrue(pretty.stdout.startswith(b"\nrunning "), pretty.stdout)
                self.assertEqual(self.present(), ["shard_status", "test.xml"])
                document = self.read_xml()
                self.assert_valid_junit(document)
                # The document --format junit prints for the same shard, gate or not.
                junit = verdicts(JUNIT + ["--test-threads", "1"], shard_env(count, index))
                self.assertEqual(document, junit.stdout)
                self.assertEqual(pretty.status, junit.status)
                empty = count == 40
                self.assertEqual(pretty.status, 0 if empty else 101)
                self.assertEqual(b'tests="0"' in document, empty)

    def test_the_document_comes_with_any_format_and_without_sharding(self):
        env = dict(GATE_ENV, XML_OUTPUT_FILE=self.xml_file)
        for args in ([], ["-q"], JSON, JUNIT, ["--show-output"]):
            with self.subTest(args=args):
                junit = verdicts(JUNIT + ["--test-threads", "1", "passes"] +
                                 [arg for arg in args if arg == "--show-output"], GATE_ENV)
                verdicts(args + ["--test-threads", "1", "passes"], env)
                self.assertEqual(self.read_xml(), junit.stdout)
        self.assertEqual(self.present(), ["test.xml"])

    def test_the_premature_exit_marker_stays_when_the_run_is_cut_short(self):
        # In the harness's own process a crashing test ends the harness.
        env = self.files_env(1, 0)
        result = verdicts(GATE_ARGS + ["--force-run-in-process", "--exact", "crashes"], env)
        self.assertEqual(result.status, -6)
        self.assertEqual(self.present(), ["premature_exit", "shard_status"])

    def test_an_interrupted_run_writes_the_document_and_keeps_the_marker(self):
        from test_hostile_tests import finish, start
        started = os.path.join(self.folder, "started")
        env = dict(self.files_env(1, 0), HOSTILE_STARTED_FILE=started)
        process = start(JUNIT + ["--test-threads", "1", "--include-ignored", "--exact",
                                 "a_passes", "hangs", "l_passes_last"], env=env)
        try:
            deadline = time.monotonic() + 60
            while not os.path.exists(started) and time.monotonic() < deadline:
                time.sleep(0.02)
            time.sleep(0.1)
            process.send_signal(signal.SIGTERM)
        finally:
            stdout, _, status = finish(process)
        self.assertEqual(status, 101)
        self.assertEqual(self.present(), ["premature_exit", "shard_status", "started", "test.xml"])
        document = self.read_xml()
        self.assert_valid_junit(document)
        self.assertEqual(document, stdout)
        self.assertIn(b'name="a_passes"', document)
        self.assertIn(b'message="interrupted"', document)

    def test_a_file_that_cannot_be_made_is_an_io_error(self):
        missing = os.path.join(self.folder, "missing", "file")
        not_found = io_error_line(errno.ENOENT, "NotFound")
        for variable in ("TEST_SHARD_STATUS_FILE", "TEST_PREMATURE_EXIT_FILE"):
            with self.subTest(variable=variable):
                # Before the first test: nothing runs, nothing is printed.
                result = verdicts(["passes"], shard_env(1, 0, **{variable: missing}))
                self.assertEqual((result.stdout, result.stderr, result.status),
                                 (b"", not_found, 101))
        result = verdicts(["--exact", "passes"], {"XML_OUTPUT_FILE": missing})
        self.assertEqual((result.stderr, result.status), (not_found, 101))
        self.assertIn(b"test passes ... ok\n", result.stdout)

    def test_a_listing_ignores_the_variables_and_writes_no_file(self):
        env = self.files_env("x", 5, TESTBRIDGE_TEST_ONLY="exits:passes_q")
        result = verdicts(["--list"], env)
        self.assertEqual((result.stdout, result.stderr, result.status),
                         (b"exits: test\npasses_quietly: test\n\n2 tests, 0 benchmarks\n", b"", 0))
        self.assertEqual(self.present(), [])


class VariablesTest(ProgramTestCase):
    def test_malformed_shard_variables_stop_the_run(self):
        cases = [
            ({"TEST_TOTAL_SHARDS": "two", "TEST_SHARD_INDEX": "0"},
             "TEST_TOTAL_SHARDS is `two`, should be a number."),
            ({"TEST_TOTAL_SHARDS": "", "TEST_SHARD_INDEX": "0"},
             "TEST_TOTAL_SHARDS is ``, should be a number."),
            ({"TEST_TOTAL_SHARDS": "4"},
             "TEST_TOTAL_SHARDS is `4`, but TEST_SHARD_INDEX is not set."),
            ({"TEST_TOTAL_SHARDS": "4", "TEST_SHARD_INDEX": "-1"},
             "TEST_SHARD_INDEX is `-1`, should be a number."),
            ({"TEST_TOTAL_SHARDS": "4", "TEST_SHARD_INDEX": "4"},
             "TEST_SHARD_INDEX is `4`, should be below TEST_TOTAL_SHARDS (4)."),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for env, message in cases:
                with self.subTest(env=env):
                    env = dict(env, TEST_SHARD_STATUS_FILE=os.path.join(folder, "status"))
                    self.assert_fatal(verdicts([], env), message)
                    # The empty suite too: the protocol does not depend on the tests.
                    self.assert_fatal(run([], env=env), message)
                    self.assertEqual(os.listdir(folder), [])

    def test_the_build_systems_fail_fast_needs_no_gate(self):
        args = ["--test-threads", "1", "--exact", "fails_a_comparison", "passes"]
        stopped = verdicts(args, {"TESTBRIDGE_TEST_RUNNER_FAIL_FAST": "1"})
        self.assertEqual(stopped.status, 101)
        self.assertIn(b"test fails_a_comparison ... FAILED\n", stopped.stdout)
        self.assertNotIn(b"test passes ", stopped.stdout)
        self.assertIn(b"test passes ... ok\n",
                      verdicts(args, {"TESTBRIDGE_TEST_RUNNER_FAIL_FAST": "0"}).stdout)

    def test_the_build_systems_filters_give_way_to_the_command_line(self):
        env = {"TESTBRIDGE_TEST_ONLY": "passes_quietly:exits:"}
        self.assertIn(b"\nrunning 2 tests\n", verdicts([], env).stdout)
        self.assertIn(b"\nrunning 1 test\n", verdicts(["--exact", "passes"], env).stdout)


if __name__ == "__main__":
    unittest.main()
