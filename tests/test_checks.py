"""The checks of a test executable: what each failure shows, whole, and how skips are reported."""

import json
import os
import tempfile
import xml.etree.ElementTree as ElementTree

from run_program import GATE_ARGS, GATE_ENV, ProgramTestCase, program, run

# As __FILE__ gives it: the test programs are compiled with the source tree's path mapped away.
SOURCE_NAME = "tests/programs/check_tests.cpp"
SOURCE = os.path.join(os.environ.get("HWSUITE_SOURCE_DIR", ".."), SOURCE_NAME)


def checks(args, env=None):
    return run(args, env=env, executable=program("check_tests"))


def at(snippet, index=0):
    """The location prefix of the `index`-th check of check_tests.cpp written as `snippet`."""
    with open(SOURCE, encoding="utf-8") as source:
        lines = [number for number, line in enumerate(source, 1) if snippet in line]
    assert len(lines) > index, (snippet, lines)
    return "%s:%d: " % (SOURCE_NAME, lines[index])


def failure(first, *lines):
    return "\n".join([first, *lines])


def comparison(word, expression, left, right, snippet, *extra):
    return failure(at(snippet) + word + expression, "   left: " + left, "  right: " + right,
                   *extra)


UNSHOWN = "(cannot be shown: give its type an operator<< or a hwsuite::Printer)"
A = "assertion failed: "
C = "check failed: "
MISMATCH = "the test failed, but its failure does not contain the expected text"


def expected_failures():
    """The failure message of each failing test of check_tests, whole."""
    return {
        "lt_fails": comparison(A, 'parse_port("8080") < 1024', "8080", "1024",
                               "HW_ASSERT_LT(parse_port"),
        "le_fails": comparison(A, "3 <= 2", "3", "2", "HW_ASSERT_LE(3, 2)"),
        "gt_fails": comparison(A, "-1 > 0u", "-1", "0", "HW_ASSERT_GT(-1, 0u)"),
        "ge_fails": comparison(A, 'std::string("abc") >= std::string("abd")', '"abc"', '"abd"',
                               'HW_ASSERT_GE(std::string("abc")'),
        "near_fails": comparison(A, "|reading - 2.25| <= 0.125", "2.5", "2.25",
                                 "HW_ASSERT_NEAR(reading, 2.25, 0.125)", "  difference: 0.25",
                                 "  tolerance: 0.125"),
        "throws_fails_on_nothing": failure(
            at('HW_ASSERT_THROWS(parse_port("80")') + A +
            'parse_port("80") throws std::invalid_argument', "  thrown: nothing"),
        "throws_fails_on_another_type": failure(
            at('HW_ASSERT_THROWS(parse_port("http")') + A +
            'parse_port("http") throws std::invalid_argument',
            '  thrown: std::runtime_error: "a name, not a number"'),
        "throws_fails_on_a_foreign_exception": failure(
            at('HW_ASSERT_THROWS(parse_port("code"), std::invalid_argument)') + A +
            'parse_port("code") throws std::invalid_argument', "  thrown: int"),
        "throws_with_fails_on_the_text": failure(
            at('"missing port")') + A +
            'parse_port("") throws std::invalid_argument with "missing port"',
            '  thrown: std::invalid_argument: "empty port"'),
        "no_throw_fails": failure(
            at('HW_ASSERT_NO_THROW(parse_port(""))') + A + 'parse_port("") does not throw',
            '  thrown: std::invalid_argument: "empty port"'),
        "eq_with_context_fails": comparison(A, 'parse_port("80") == 8080', "80", "8080",
                                            '"line ", 3', "  line 3: port=80"),
        "assert_with_context_fails": comparison(A, 'parse_port("1") == 2', "1", "2",
                                                '"after ", 2.5', "  after 2.5 s"),
        "fail_with_context_fails": failure(at('HW_FAIL("no reply"') + "no reply", "   from radio"),
        "checks_go_on_then_an_assertion_ends_the_test": failure(
            comparison(C, 'parse_port("1") == 2', "1", "2", 'HW_CHECK(parse_port("1") == 2)'),
            comparison(C, 'parse_port("12") == 13', "12", "13", "HW_CHECK_EQ(parse_port"),
            comparison(C, "4 != 4", "4", "4", "HW_CHECK_NE(4, 4)"),
            comparison(C, "5 < 5", "5", "5", "HW_CHECK_LT(5, 5)"),
            comparison(C, "6 <= 5", "6", "5", "HW_CHECK_LE(6, 5)"),
            comparison(C, "5 > 6", "5", "6", "HW_CHECK_GT(5, 6)"),
            comparison(C, "5 >= 6", "5", "6", 'HW_CHECK_GE(5, 6, "context")', "  context"),
            comparison(C, "|1.0 - 2.0| <= 0.5", "1", "2", "HW_CHECK_NEAR(1.0, 2.0, 0.5)",
                       "  difference: 1", "  tolerance: 0.5"),
            comparison(A, "7 != 7", "7", "7", "HW_ASSERT_NE(7, 7)")),
        "only_checks_fail": comparison(C, "1 == 2", "1", "2", "HW_CHECK_EQ(1, 2)"),
        "values_of_each_shape": failure(
            comparison(C, "(std::vector<int>{1, 2, 3}) == (std::vector<int>{1, 2})",
                       "[1, 2, 3]", "[1, 2]", "std::vector<int>{1, 2, 3}"),
            comparison(C, "(std::array<double, 2>{0.5, 1}) == (std::array<double, 2>{0.5, 2})",
                       "[0.5, 1]", "[0.5, 2]", "std::array<double, 2>{0.5, 1}"),
            comparison(C, '(std::pair<int, std::string>{1, "one"}) == '
                          '(std::pair<int, std::string>{1, "uno"})',
                       '(1, "one")', '(1, "uno")', '{1, "one"}'),
            comparison(C, "std::optional<int>(3) == std::optional<int>()", "optional(3)",
                       "nullopt", "std::optional<int>(3)"),
            comparison(C, 'std::string_view("tab\\there") == std::string_view("tab")',
                       '"tab\\x09here"', '"tab"', "tab\\there"),
            # Valid UTF-8 as it is; a C1 control character and bytes that are not UTF-8
            # escaped.
            comparison(C, 'std::string("caf\\xc3\\xa9 \\xff\\xfe \\xc2\\x85 \\xe2\\x82") == '
                          'std::string("caf\\xc3\\xa9")',
                       '"caf\u00e9 \\xff\\xfe \\xc2\\x85 \\xe2\\x82"', '"caf\u00e9"',
                       'std::string("caf\\xc3'),
            comparison(C, "(Point{1, 2}) == (Point{2, 1})", "Point(1, 2)", "Point(2, 1)",
                       "(Point{2, 1})"),
            comparison(C, "Celsius{21.5} == Celsius{-3}", "21.5 C", "-3 C", "Celsius{21.5}"),
            comparison(C, "Handle{1} == Handle{2}", UNSHOWN, UNSHOWN, "Handle{1}, Handle{2}"),
            comparison(C, "(std::vector<std::optional<Point>>{Point{0, 0}, std::nullopt}) == "
                          "(std::vector<std::optional<Point>>{})",
                       "[optional(Point(0, 0)), nullopt]", "[]", "Point{0, 0}, std::nullopt")),
        "c_strings_compare_by_content": comparison(A, 'pointer == "abd"', '"abc"', '"abd"',
                                                   'HW_ASSERT_EQ(pointer, "abd")'),
        "a_check_on_another_thread_fails_the_test": comparison(
            A, 'parse_port("2") == 3', "2", "3", '"on the worker thread"',
            "  on the worker thread"),
        "should_fail_never_matches_the_file_name": failure(
            MISMATCH, "  failure: " + at("HW_ASSERT_LT(2048, 1024);", 1) + A + "2048 < 1024",
            "   left: 2048", "  right: 1024", "  expected text: check_tests.cpp"),
        "should_fail_never_matches_the_harness_words": failure(
            MISMATCH, "  failure: " + at("HW_TEST_SHOULD_FAIL(should_fail_never_matches_the_harness_words")
            + "the test threw std::runtime_error: boom",
            "  expected text: exception"),
    }


PASSED = ["every_passing_form_passes", "should_fail_matches_the_check_text"]
SKIPPED = {"skips_itself": "no rig attached", "should_fail_but_skips": "not today"}


def json_results(args, env=None):
    result = checks(GATE_ARGS + ["--format", "json"] + args, env=GATE_ENV)
    lines = [json.loads(line) for line in result.stdout.decode().splitlines()]
    return result, {line["name"]: line for line in lines
                    if line["type"] == "test" and line["event"] != "started"}


class FailureTextTest(ProgramTestCase):
    def test_each_failure_shows_its_expression_values_context_and_location_whole(self):
        expected = expected_failures()
        for args in ([], ["--test-threads", "1"], ["--force-run-in-process"]):
            with self.subTest(args=args):
                result, results = json_results(args)
                self.assertEqual(result.status, 101)
                self.assertEqual(sorted(results), sorted(list(expected) + PASSED + list(SKIPPED)))
                for name, message in expected.items():
                    with self.subTest(test=name):
                        self.assertEqual((results[name]["event"], results[name]["message"]),
                                         ("failed", message))
                for name in PASSED:
                    self.assertEqual(results[name], {"type": "test", "event": "ok", "name": name})
                for name, reason in SKIPPED.items():
                    self.assertEqual(results[name], {"type": "test", "event": "ignored",
                                                     "name": name, "message": reason})
                last = json.loads(result.stdout.decode().splitlines()[-1])
                self.assertEqual((last["passed"], last["failed"], last["ignored"]),
                                 (len(PASSED), len(expected), len(SKIPPED)))

    def test_a_test_goes_on_after_a_failed_check_and_a_thread_stops_at_its_check(self):
        result = checks(["--show-output", "--exact", "only_checks_fail",
                         "a_check_on_another_thread_fails_the_test"])
        self.assertEqual(result.status, 101)
        self.assertIn(b"\n---- only_checks_fail stdout ----\nafter the check\n" +
                      (at("HW_CHECK_EQ(1, 2)") + C).encode(), result.stdout)
        self.assertIn(b"stdout ----\nthe test went on; the thread stopped at its check: 0\n",
                      result.stdout)


class SkipTest(ProgramTestCase):
    def test_a_skip_is_reported_as_ignored_with_its_reason_in_every_format(self):
        names = ["--exact", "skips_itself", "should_fail_but_skips"]
        pretty = checks(names + ["--test-threads", "1"])
        self.assert_completes(pretty, b"\nrunning 2 tests\n"
                                      b"test should_fail_but_skips ... ignored, not today\n"
                                      b"test skips_itself ... ignored, no rig attached\n\n"
                                      b"test result: ok. 0 passed; 0 failed; 2 ignored; "
                                      b"0 measured; 22 filtered out; finished in {t}s\n\n")
        terse = checks(names + ["-q"])
        self.assert_completes(terse, b"\nrunning 2 tests\nii\n\ntest result: ok. 0 passed; "
                                     b"0 failed; 2 ignored; 0 measured; 22 filtered out; "
                                     b"finished in {t}s\n\n")
        junit = checks(GATE_ARGS + ["--format", "junit"] + names, env=GATE_ENV)
        self.assertEqual(junit.status, 0)
        suite = ElementTree.fromstring(junit.stdout)[0]
        self.assertEqual((suite.get("tests"), suite.get("skipped"), suite.get("failures")),
                         ("2", "2", "0"))
        self.assertEqual({case.get("name"): ElementTree.tostring(case[0]).decode()
                          for case in suite.iter("testcase")},
                         {"skips_itself": '<skipped message="no rig attached" />',
                          "should_fail_but_skips": '<skipped message="not today" />'})
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "log.txt")
            logged = checks(["--logfile", path, "--test-threads", "1"] + names)
            self.assertEqual(logged.status, 0)
            with open(path, "rb") as log:
                self.assertEqual(log.read(), b"ignored should_fail_but_skips\n"
                                             b"ignored skips_itself\n")


if __name__ == "__main__":
    import unittest
    unittest.main()
