"""Markers in the shapes of real suites: fixtures with SetUp() and TearDown() and suite steps,
tests in suites of their own, tables made by functions and products of tables, typed tests,
tests named by sentences, and tests with time limits of their own.

Each program's whole report, in every format, is compared with golden/markers/{case}.out,
run in worker processes and again in process (the same bytes are expected of both).
HWSUITE_APPROVE=1 writes the files instead of comparing them: review the difference with git.
"""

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

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden", "markers")
ONE_THREAD = ["--test-threads", "1"]
IN_PROCESS = ["--force-run-in-process"]
FORMATS = {
    "pretty": [],
    "terse": ["-q"],
    "json": GATE_ARGS + ["--format", "json"],
    "junit": GATE_ARGS + ["--format", "junit"],
}

# (program, environment, exit status): every format of each is a case "{program}.{format}".
PROGRAMS = [
    ("fixture_step_tests", {}, 101),
    ("data_table_tests", {}, 101),
    ("typed_tests", {}, 101),
    ("sentence_tests", {}, 101),
]


def approving():
    return bool(os.environ.get("HWSUITE_APPROVE"))


def golden(test, case, text):
    """Compares `text` with golden/markers/{case}.out, or writes it there when approving."""
    path = os.path.join(GOLDEN, case + ".out")
    if approving():
        os.makedirs(GOLDEN, exist_ok=True)
        with open(path, "wb") as file:
            file.write(text)
        return
    with open(path, "rb") as file:
        approved = file.read()
    test.assertEqual(text.decode("utf-8", "replace"), approved.decode("utf-8", "replace"),
                     "differs from golden/markers/%s.out; if the change is intended, run again "
                     "with HWSUITE_APPROVE=1 and review the difference" % case)


def run_program(name, args, env=None):
    return run(args, env=dict(GATE_ENV, **(env or {})), executable=program(name))


class WholeReportsTest(ProgramTestCase):
    def test_every_format_matches_its_golden_file_in_workers_and_in_process(self):
        for name, env, status in PROGRAMS:
            for report, args in FORMATS.items():
                for mode in ([], IN_PROCESS):
                    with self.subTest(program=name, format=report, mode=mode):
                        gate = GATE_ARGS if mode and GATE_ARGS[0] not in args else []
                        result = run_program(name, args + ONE_THREAD + gate + mode, env)
                        self.assertEqual((result.status, result.stderr), (status, b""))
                        golden(self, "%s.%s" % (name, report), normalise_time(result.stdout))
                        if approving():
                            break

    def test_every_listing_matches_its_golden_file(self):
        for name, env, _ in PROGRAMS:
            for report, args in FORMATS.items():
                with self.subTest(program=name, format=report):
                    result = run_program(name, args + ["--list"], env)
                    self.assertEqual((result.status, result.stderr), (0, b""))
                    golden(self, "%s.%s-list" % (name, report), result.stdout)

    def test_junit_reports_validate_and_split_suite_from_name(self):
        xmllint = require_tool("xmllint")
        expected = {
            "fixture_step_tests": [
                ("codec", "connects"), ("codec::ini", "reads_a_line"), ("session", "connects"),
                ("session", "constructor_fails"), ("session", "in_the_file_suite"),
                ("session", "reconnects"), ("session", "set_up_fails"),
                ("session", "suite_broken_first"), ("session", "suite_broken_second"),
                ("session", "tear_down_throws")],
            "typed_tests": [
                ("typed", "default_is_empty::int"), ("typed", "default_is_empty::long"),
                ("typed", "default_is_empty::std::map<int, int>"),
                ("typed", "default_is_empty::std::string"), ("typed", "holds_one::int"),
                ("typed", "holds_one::std::string"), ("typed", "is_small::char"),
                ("typed", "is_small::long long")],
            "sentence_tests": [
                ("cli", "Users can disable default -v/--version"),
                ("cli", "a 'quoted' \"name\" with $HOME, (parens), {braces}, #hash and \\ back"),
                ("cli", "a fixture's test, named by a sentence"), ("cli", "an_identifier"),
                ("cli", "fails when the value is empty: 100%"), ("cli", "naïve UTF-8 — accepted"),
                ("test", "outside any suite")],
        }
        for name, cases in expected.items():
            with self.subTest(program=name):
                result = run_program(name, FORMATS["junit"] + ONE_THREAD)
                root = ElementTree.fromstring(result.stdout)
                self.assertEqual([(case.get("classname"), case.get("name"))
                                  for case in root.iter("testcase")], cases)
                with tempfile.NamedTemporaryFile(suffix=".xml") as report:
                    report.write(result.stdout)
                    report.flush()
                    valid = subprocess.run([xmllint, "--noout", "--schema", SCHEMA, report.name],
                                           capture_output=True, timeout=30)
                    self.assertEqual(valid.returncode, 0, valid.stderr)


class FixtureStepsTest(ProgramTestCase):
    def test_suite_steps_run_once_in_each_process_that_runs_the_fixtures_tests(self):
        # Each connects/reconnects body checks that SetUpTestSuite ran once in its process.
        for args in (["--test-threads", "2"], ["--test-threads", "3"] + GATE_ARGS +
                     ["--shuffle-seed", "5"], GATE_ARGS + IN_PROCESS):
            with self.subTest(args=args):
                result = run_program("fixture_step_tests", args + ["session::", "--exact",
                                     "session::connects", "session::reconnects"])
                self.assertEqual(result.status, 0, result.stdout)

    def test_a_failed_suite_tear_down_fails_the_run_after_the_tests(self):
        source = b"tests/programs/fixture_step_tests.cpp"
        failure = (source + b':25: check failed: std::getenv("SUITE_TEAR_DOWN_FAILS") == '
                   b'nullptr\n   left: "1"\n  right: (null)\n  the server is still up\n')
        report = ("\nrunning 1 test\ntest session::connects ... ok\n\ntest result: FAILED. "
                  "1 passed; 0 failed; 0 ignored; 0 measured; 9 filtered out; finished in "
                  "{t}s\n\n").encode()
        cases = [
            (ONE_THREAD, b"error: the worker process that ran test session::connects last "
                         b"ended with exit status 1 after its tests; it wrote:\n" + failure),
            (GATE_ARGS + IN_PROCESS, b"error: a fixture's TearDownTestSuite() failed after "
                                     b"the tests:\n" + failure),
        ]
        for args, stderr in cases:
            with self.subTest(args=args):
                result = run_program("fixture_step_tests",
                                     args + ["--exact", "session::connects"],
                                     {"SUITE_TEAR_DOWN_FAILS": "1"})
                self.assertEqual((normalise_time(result.stdout), result.stderr, result.status),
                                 (report, stderr, 101))


class DataTablesTest(ProgramTestCase):
    def calls(self, args, env=None):
        """The status of a run or listing, and the functions it called, in order."""
        with tempfile.TemporaryDirectory() as directory:
            log = os.path.join(directory, "log")
            result = run_program("data_table_tests", args, dict(env or {}, TABLE_LOG=log))
            called = []
            if os.path.exists(log):
                with open(log) as file:
                    called = file.read().split()
        return result, called

    def test_a_function_runs_once_per_table_and_only_when_a_selection_may_keep_it(self):
        cases = [
            (["--list"], ["ports", "sizes", "sizes"]),
            (ONE_THREAD, ["ports", "sizes", "sizes"]),
            (["--exact", "tables::plain"], []),
            (["--exact", "tables::listens::port_80"], ["ports"]),
            (["--skip", "tables::fills", "--skip", "tables::encodes", "--skip", "listens"], []),
            (["--ignored"], []),
            # A filter that a case's label could hold: the cases are made to be matched.
            (["port_80"], ["ports", "sizes", "sizes"]),
        ]
        for args, called in cases:
            with self.subTest(args=args):
                result, actual = self.calls(args)
                self.assertEqual(result.stderr, b"")
                # Which functions, and how often: the tables are made in the order the linker
                # laid them out, which differs between builds.
                self.assertEqual(sorted(actual), sorted(called))

    def test_a_failing_function_stops_the_program_before_any_test(self):
        where = 'test "tables::listens" (tests/programs/data_table_tests.cpp:65)'
        lines = {
            "throw": "fatal error: the function that makes the cases of %s failed: it threw "
                     "std::runtime_error: ports.txt: no such file\n" % where,
            "check": "fatal error: the function that makes the cases of %s failed: a check "
                     "failed: !fails(\"check\"), ports.txt is empty "
                     "(tests/programs/data_table_tests.cpp:41)\n" % where,
        }
        for how, line in lines.items():
            for args in (["--list"], ONE_THREAD, GATE_ARGS + IN_PROCESS,
                         FORMATS["json"] + ["--list"], ["--exact", "tables::listens::port_80"]):
                with self.subTest(how=how, args=args):
                    result = run_program("data_table_tests", args, {"TABLE_FAILS": how})
                    self.assertEqual((result.stdout, result.stderr.decode(), result.status),
                                     (b"", line, 101))
        # A run that does not select the table never calls it.
        result = run_program("data_table_tests", ["--exact", "tables::plain"],
                             {"TABLE_FAILS": "throw"})
        self.assertEqual((result.stderr, result.status), (b"", 0))

    def test_filtered_out_counts_the_made_cases_a_run_leaves_out(self):
        result = run_program("data_table_tests", ["tables::encodes::plain"])
        self.assertIn(b"3 passed; 0 failed; 0 ignored; 0 measured; 10 filtered out",
                      result.stdout)


class TypedAndSentenceNamesTest(ProgramTestCase):
    def test_filters_take_the_names_as_written(self):
        cases = [
            ("typed_tests", ["::std::"], ["typed::default_is_empty::std::map<int, int>",
                                          "typed::default_is_empty::std::string",
                                          "typed::holds_one::std::string"]),
            ("typed_tests", ["--exact", "typed::is_small::long long"],
             ["typed::is_small::long long"]),
            ("sentence_tests", ["--exact", "cli::Users can disable default -v/--version"],
             ["cli::Users can disable default -v/--version"]),
            ("sentence_tests", ["--skip", "cli::"], ["outside any suite"]),
        ]
        for name, args, names in cases:
            with self.subTest(program=name, args=args):
                result = run_program(name, ["--list"] + args)
                listed = [line[:line.rindex(": ")] for line in result.stdout.decode().splitlines()
                          if line.endswith(": test")]
                self.assertEqual(listed, names)

    def test_a_name_that_cannot_be_a_tests_does_not_compile(self):
        compiler = require_tool("g++")
        include = os.path.join(os.environ["HWSUITE_SOURCE_DIR"], "include")
        tail = ("a test's name as a string literal of printable UTF-8 text without a control "
                "character, [, ] or ;")
        markers = {
            "HW_TEST_CASE(%s) {}": "HW_TEST_CASE takes " + tail,
            "struct F {}; HW_TEST_CASE_F(F, %s) {}": "HW_TEST_CASE_F takes a fixture, then " + tail,
        }
        for text in ('"a [tag]"', '"one; two"', '"tab\\there"', '""', '"\\xff bad"'):
            for marker, message in markers.items():
                source = "#include <hwsuite/hwsuite.h>\n" + marker % text + "\n"
                with self.subTest(source=source):
                    compiled = subprocess.run(
                        [compiler, "-std=c++20", "-fsyntax-only", "-I", include, "-x", "c++",
                         "-"], input=source.encode(), capture_output=True, timeout=120)
                    self.assertNotEqual(compiled.returncode, 0)
                    # The first error names the fix.
                    first_error = [line for line in compiled.stderr.decode().splitlines()
                                   if "error" in line][0]
                    self.assertIn("static assertion failed: " + message, first_error)


class CtestNamesTest(ProgramTestCase):
    """hwsuite_discover_tests's script on typed and sentence names, and CTest on its list."""

    def discovered(self, name):
        cmake = require_tool("cmake")
        ctest = require_tool("ctest")
        directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, directory)
        script = os.path.join(os.environ["HWSUITE_SOURCE_DIR"], "cmake",
                              "hwsuite_discover_tests_script.cmake")
        tests = os.path.join(directory, "tests.cmake")
        subprocess.run([cmake, "-D", "TEST_EXECUTABLE=" + program(name), "-D",
                        "CTEST_FILE=" + tests, "-P", script],
                       check=True, capture_output=True, timeout=120)
        with open(os.path.join(directory, "CTestTestfile.cmake"), "w") as testfile:
            testfile.write('include("%s")\n' % tests)
        completed = subprocess.run([ctest, "-j2"], cwd=directory, capture_output=True,
                                   timeout=300)
        return dict(re.findall(r"Test\s+#\d+: (.+?) \.+\**\s*(Passed|Failed)",
                               completed.stdout.decode()))

    def test_every_name_is_a_ctest_test_that_runs_that_test(self):
        self.assertEqual(self.discovered("sentence_tests"), {
            "cli::Users can disable default -v/--version": "Passed",
            "cli::a 'quoted' \"name\" with $HOME, (parens), {braces}, #hash and \\ back":
                "Passed",
            "cli::a fixture's test, named by a sentence": "Passed",
            "cli::an_identifier": "Passed",
            "cli::fails when the value is empty: 100%": "Failed",
            "cli::naïve UTF-8 — accepted": "Passed",
            "outside any suite": "Passed",
        })
        self.assertEqual(self.discovered("typed_tests"), {
            "typed::default_is_empty::int": "Passed",
            "typed::default_is_empty::long": "Passed",
            "typed::default_is_empty::std::map<int, int>": "Passed",
            "typed::default_is_empty::std::string": "Passed",
            "typed::holds_one::int": "Passed",
            "typed::holds_one::std::string": "Passed",
            "typed::is_small::char": "Passed",
            "typed::is_small::long long": "Failed",
        })


class OwnTimeLimitTest(ProgramTestCase):
    def test_a_test_in_a_worker_is_stopped_at_the_nearest_limit(self):
        # Every test sleeps 30 s; each of the first seven has its own limit of 1 s, the
        # generous one 60 s, and the run's time-out is 2 s.
        result = run_program("own_limit_tests", ["--test-threads", "9"],
                             {"OWN_LIMIT_SLEEP": "30", "HWSUITE_TEST_TIMEOUT": "2"})
        self.assertEqual((result.stderr, result.status), (b"", 101))
        verdicts = dict(re.findall(r"^---- (.+) stdout ----\n(.+)\n", result.stdout.decode(),
                                   re.MULTILINE))
        own = "the test was stopped at its own time limit of 1 s"
        timeout = "the test was stopped at the time-out of 2 s (HWSUITE_TEST_TIMEOUT)"
        self.assertEqual(verdicts, {
            "limits::a sentence": own, "limits::fixture": own, "limits::plain": own,
            "limits::should_fail": own, "limits::table::0": own, "limits::typed::int": own,
            "other::in_a_suite": own, "limits::generous": timeout, "limits::unlimited": timeout,
        })
        for report in ("json", "junit"):
            with self.subTest(format=report):
                result = run_program("own_limit_tests", FORMATS[report] + ONE_THREAD +
                                     ["--exact", "limits::plain", "limits::generous"],
                                     {"OWN_LIMIT_SLEEP": "30", "HWSUITE_TEST_TIMEOUT": "2"})
                self.assertEqual((result.stderr, result.status), (b"", 101))
                golden(self, "own_limit_tests.%s" % report, normalise_time(result.stdout))

    def test_in_process_a_test_past_its_own_limit_fails_when_it_returns(self):
        result = run_program("own_limit_tests", GATE_ARGS + IN_PROCESS +
                             ["--exact", "limits::plain", "limits::should_fail",
                              "limits::generous"], {"OWN_LIMIT_SLEEP": "2"})
        output = re.sub(rb"ran for \d+ ms", b"ran for {n} ms", normalise_time(result.stdout))
        self.assertEqual((output.decode(), result.stderr, result.status), (
            "\nrunning 3 tests\ntest limits::generous ... ok\ntest limits::plain ... FAILED\n"
            "test limits::should_fail ... FAILED\n\nfailures:\n\n"
            "---- limits::plain stdout ----\n"
            "the test ran for {n} ms, past its own time limit of 1 s\n\n"
            "---- limits::should_fail stdout ----\n"
            "the test ran for {n} ms, past its own time limit of 1 s\n\n"
            "failures:\n    limits::plain\n    limits::should_fail\n\n"
            "test result: FAILED. 1 passed; 2 failed; 0 ignored; 0 measured; 6 filtered out; "
            "finished in {t}s\n\n", b"", 101))

    def test_without_sleeping_every_limited_test_passes(self):
        result = run_program("own_limit_tests", ONE_THREAD)
        self.assertEqual((result.stderr, result.status), (b"", 0))


if __name__ == "__main__":
    unittest.main()
