"""Checks used carelessly: in destructors, on threads that outlive their test, through odd
exceptions and printers, past the bound of kept failures; and tests in a shared library that
the test program links. Each test gets its sound verdict and whole text, in workers and in
process, and the run and its report survive."""

import json
import os
import subprocess
import tempfile
import xml.etree.ElementTree as ElementTree

from run_program import GATE_ARGS, GATE_ENV, ProgramTestCase, program, require_tool
from test_reports import SCHEMA

SOURCE = "tests/programs/careless_tests.cpp"
# A test stopped inside a destructor leaves what its abandoned frames held (the exception
# that was unwinding, a fixture being destroyed): a sanitizer build's leak check at a
# worker's exit would fail the run for it.
ENV = dict(GATE_ENV, ASAN_OPTIONS="detect_leaks=0")
MODES = {"workers": ["--test-threads", "1"], "in process": ["--force-run-in-process"]}
KEPT_BYTES = 1 << 20


def at(snippet, source=SOURCE, line_after=0):
    """The location prefix of a failure at the first line of `source` that holds `snippet` (or
    at the line `line_after` lines below it)."""
    path = os.path.join(os.environ.get("HWSUITE_SOURCE_DIR", ".."), source)
    with open(path, encoding="utf-8") as lines:
        number = next(n for n, line in enumerate(lines, 1) if snippet in line)
    return "%s:%d: " % (source, number + line_after)


def expected():
    """Each test's result event and its whole message (None: none); for the test that ends
    past the bound of kept failures, the end of its message."""
    return {
        "asserts_in_a_local_destructor": (
            "failed", at('HW_ASSERT_EQ(1, 2, "in a destructor")') +
            "assertion failed: 1 == 2\n   left: 1\n  right: 2\n  in a destructor"),
        "fails_in_a_destructor_while_an_assertion_unwinds": (
            "failed", at("HW_ASSERT(1 > 2);") + "assertion failed: 1 > 2\n   left: 1\n  right: 2\n" +
            at('HW_FAIL("failed in a destructor")') + "failed in a destructor"),
        "skips_in_a_destructor": ("ignored", "skipped in a destructor"),
        "fails_in_a_fixture_destructor": (
            "failed", at('HW_FAIL("the tear-down failed")') + "the tear-down failed"),
        "leaves_a_thread_that_fails_later": ("ok", None),
        "runs_after_the_left_thread": (
            "failed", at('HW_CHECK(false, "late")') + "check failed: false\n  late\n  on a "
            "thread that test leaves_a_thread_that_fails_later left running"),
        "throws_a_string": (
            "failed", at("HW_TEST(throws_a_string)") + "the test threw std::string, which is "
            "not a std::exception: square: 1 argument(s) expected. 1 provided."),
        "throws_a_c_string": (
            "failed", at("HW_TEST(throws_a_c_string)") + "the test threw const char*, which is "
            "not a std::exception: frame too short"),
        "throws_an_exception_whose_what_is_null": (
            "failed", at("HW_TEST(throws_an_exception_whose_what_is_null)") +
            "the test threw (anonymous namespace)::NullWhat, whose what() is null"),
        "expects_text_from_a_null_what": (
            "failed", at("HW_TEST(expects_text_from_a_null_what)") +
            'assertion failed: throw NullWhat() throws NullWhat with "x"\n'
            "  thrown: (anonymous namespace)::NullWhat, whose what() is null"),
        "ends_past_the_bound_of_kept_failures": (
            "failed", " more bytes not shown]\n[1 more failures not shown]\n" +
            at('HW_ASSERT_EQ(1, 2, "the fatal one")') +
            "assertion failed: 1 == 2\n   left: 1\n  right: 2\n  the fatal one"),
        "shows_a_value_whose_printer_checks": (
            "failed", at("HW_CHECK_GT(reading.value, 10)") + "check failed: reading.value > 10"
            "\n   left: 1\n  right: 10\n" + at("HW_ASSERT_EQ(Reading{1}, Reading{20})") +
            "assertion failed: Reading{1} == Reading{20}\n   left: reading(1)\n"
            "  right: reading(20)"),
    }


def run(args, executable="careless_tests"):
    result = subprocess.run([program(executable)] + args, env=ENV, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=120)
    return result.stdout, result.stderr, result.returncode


class CarelessChecksTest(ProgramTestCase):
    def test_each_test_gets_its_verdict_and_whole_text(self):
        for mode, args in MODES.items():
            with self.subTest(mode=mode):
                stdout, stderr, status = run(GATE_ARGS + ["--format", "json", "--show-output"] +
                                             args)
                self.assertEqual((status, stderr), (101, b""))
                lines = [json.loads(line) for line in stdout.decode("utf-8").splitlines()]
                found = {line["name"]: (line["event"], line.get("message")) for line in lines
                         if line["type"] == "test" and line["event"] != "started"}
                # The kept failures fill the bound; the fatal one comes after them, whole.
                bounded = "ends_past_the_bound_of_kept_failures"
                event, message = found[bounded]
                self.assertTrue(message.startswith(at("HW_CHECK(false, half);") +
                                                   "check failed: false\n  xxx"))
                tail = expected()[bounded][1]
                self.assertEqual(message[-len(tail):], tail)
                self.assertLess(len(message), KEPT_BYTES + 1000)
                found[bounded] = (event, tail)
                self.assertEqual(found, expected())
                outputs = {line["name"]: line.get("stdout") for line in lines
                           if line["type"] == "test" and line["event"] != "started"}
                self.assertEqual(outputs["leaves_a_thread_that_fails_later"],
                                 "[the test left 1 thread running]\n")
                self.assertEqual({key: lines[-1][key] for key in ("event", "passed", "failed",
                                                                  "ignored")},
                                 {"event": "failed", "passed": 1, "failed": 10, "ignored": 1})

    def test_every_report_stays_whole(self):
        for mode, args in MODES.items():
            with self.subTest(mode=mode, report="junit"):
                stdout, stderr, status = run(GATE_ARGS + ["--format", "junit"] + args)
                self.assertEqual((status, stderr), (101, b""))
                with tempfile.NamedTemporaryFile(suffix=".xml") as report:
                    report.write(stdout)
                    report.flush()
                    valid = subprocess.run([require_tool("xmllint"), "--noout", "--schema",
                                            SCHEMA, report.name], capture_output=True,
                                           timeout=30)
                self.assertEqual(valid.returncode, 0, valid.stderr)
                suite = ElementTree.fromstring(stdout)[0]
                self.assertEqual(sorted(case.get("name") for case in suite.iter("testcase")),
                                 sorted(expected()))
            for report in ("pretty", "terse"):
                with self.subTest(mode=mode, report=report):
                    stdout, stderr, status = run(GATE_ARGS + ["--format", report] + args)
                    self.assertEqual((status, stderr), (101, b""))
                    result = stdout[stdout.rindex(b"test result: "):]
                    self.assertTrue(result.startswith(
                        b"test result: FAILED. 1 passed; 10 failed; 1 ignored; "), result)


class SharedLibraryTest(ProgramTestCase):
    """The tests of a shared library that the program links are listed and run with its own."""

    NAMES = ["component::fails_in_the_library", "component::passes_in_the_library",
             "component::table_in_the_library::0", "component::table_in_the_library::1",
             "passes_in_the_program"]

    def test_the_library_tests_are_listed(self):
        stdout, stderr, status = run(["--list"], "shared_library_tests")
        self.assertEqual((stdout, stderr, status),
                         ("".join(name + ": test\n" for name in self.NAMES).encode() +
                          b"\n5 tests, 0 benchmarks\n", b"", 0))

    def test_the_library_tests_run_in_workers_and_in_process(self):
        for mode, args in MODES.items():
            with self.subTest(mode=mode):
                stdout, stderr, status = run(GATE_ARGS + ["--format", "json", "--show-output"] +
                                             args, "shared_library_tests")
                self.assertEqual((status, stderr), (101, b""))
                lines = [json.loads(line) for line in stdout.decode("utf-8").splitlines()]
                found = {line["name"]: (line["event"], line.get("message"), line.get("stdout"))
                         for line in lines
                         if line["type"] == "test" and line["event"] != "started"}
                failure = (at("HW_ASSERT_EQ(1 + 1, 3)", "tests/shared_library/component_tests.cpp")
                           + "assertion failed: 1 + 1 == 3\n   left: 2\n  right: 3")
                self.assertEqual(found, {
                    "component::fails_in_the_library": ("failed", failure, None),
                    "component::passes_in_the_library": ("ok", None, "from the library\n"),
                    "component::table_in_the_library::0": ("ok", None, None),
                    "component::table_in_the_library::1": ("ok", None, None),
                    "passes_in_the_program": ("ok", None, None),
                })
