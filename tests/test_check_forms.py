"""The check forms of check_form_tests: each failure's text whole, in workers, on one thread and
in process, and every passing form passing."""

import json
import os

from run_program import GATE_ARGS, GATE_ENV, ProgramTestCase, program, run

SOURCE_NAME = "tests/programs/check_form_tests.cpp"
SOURCE = os.path.join(os.environ.get("HWSUITE_SOURCE_DIR", ".."), SOURCE_NAME)

A = "assertion failed: "
C = "check failed: "


def at(snippet):
    """The location prefix of the first line of check_form_tests.cpp containing `snippet` (the
    failing forms come before every_form_passes)."""
    with open(SOURCE, encoding="utf-8") as source:
        lines = [number for number, line in enumerate(source, 1) if snippet in line]
    assert lines, snippet
    return "%s:%d: " % (SOURCE_NAME, lines[0])


def check(snippet, word, expression, *lines):
    """One failure: the check on the line containing `snippet`, then its lines below."""
    return "\n".join([at(snippet) + word + expression, *lines])


def compared(snippet, word, expression, left, right, *lines):
    return check(snippet, word, expression, "   left: " + left, "  right: " + right, *lines)


def thrown(text):
    return '  thrown: std::invalid_argument: "%s"' % text


EMPTY = "empty port: expected digits"

EXPECTED = {
    "decomposed_comparisons_show_both_values": [
        compared("HW_CHECK(port == 8080)", C, "port == 8080", "80", "8080"),
        compared("HW_CHECK(port != 80)", C, "port != 80", "80", "80"),
        compared("HW_CHECK(parse_port(\"9000\")", C, 'parse_port("9000") < 1024', "9000", "1024"),
        compared("HW_CHECK(count <= 2u)", C, "count <= 2u", "3", "2"),
        compared("HW_CHECK(-1 > 0u)", C, "-1 > 0u", "-1", "0"),
        compared("HW_CHECK(port + 1", C, "port + 1 >= 100", "81", "100", "  port 80"),
        compared("HW_CHECK(name == \"abd\")", C, 'name == "abd"', '"abc"', '"abd"'),
        compared("HW_CHECK(text == \"abd\")", C, 'text == "abd"', '"abc"', '"abd"'),
        compared("HW_ASSERT(seen ==", A, "seen == (std::vector<int>{1, 2, 3})", "[1, 2]",
                 "[1, 2, 3]"),
    ],
    "other_conditions_show_their_expression": [
        check("HW_CHECK(port == 80 && open)", C, "port == 80 && open"),
        check("HW_CHECK(is_open())", C, "is_open()"),
        check("HW_CHECK(open)", C, "open"),
        check("HW_CHECK(missing,", C, "missing", "  no value"),
        check("HW_CHECK(port & 1)", C, "port & 1"),
        check("HW_ASSERT(port < 10 || open)", A, "port < 10 || open"),
    ],
    "scoped_context_shows_below_each_failure": [
        compared('"first"', C, 'parse_port("81") == 80', "81", "80", "  first",
                 "  reading 3 of 4", '  host := "example.org"', "  attempt := 2"),
        compared("HW_CHECK(attempt == 3)", C, "attempt == 3", "2", "3", "  reading 3 of 4"),
        compared('"on a thread"', C, 'parse_port("1") == 2', "1", "2", "  on a thread"),
    ],
    "checks_of_exceptions_go_on": [
        check('HW_CHECK_THROWS(parse_port("80")', C,
              'parse_port("80") throws std::invalid_argument', "  thrown: nothing"),
        check('"missing")', C, 'parse_port("") throws std::invalid_argument with "missing"',
              thrown(EMPTY)),
        check("HW_CHECK_NO_THROW(parse_port(\"\"))", C, 'parse_port("") does not throw',
              thrown(EMPTY)),
        check('std::invalid_argument, "empty port");', C,
              'parse_port("") throws std::invalid_argument with message "empty port"',
              thrown(EMPTY)),
        check('HW_CHECK_THROWS_MESSAGE(parse_port("1")', C,
              'parse_port("1") throws std::invalid_argument', "  thrown: nothing"),
        check('HW_CHECK_THROWS(parse_port("8"));', C, 'parse_port("8") throws an exception',
              "  thrown: nothing"),
        check('HW_CHECK_THROWS_WITH(parse_port(""), "missing");', C,
              'parse_port("") throws an exception with "missing"', thrown(EMPTY)),
        check("std::logic_error, \"empty port: expected a digit\"", A,
              'parse_port("") throws std::logic_error with message '
              '"empty port: expected a digit"', thrown(EMPTY)),
    ],
    "floating_point_checks": [
        compared("HW_CHECK(ratio() == hwsuite::approx(0.5));", C,
                 "ratio() == hwsuite::approx(0.5)", "0.5004", "approx(0.5)"),
        compared("HW_CHECK(ratio() != ", C, "ratio() != hwsuite::approx(0.5).epsilon(1e-3)",
                 "0.5004", "approx(0.5)"),
        compared("0.31", C, "0.1f + 0.2f == hwsuite::approx(0.31).margin(0.005)", "0.3",
                 "approx(0.31)"),
        compared("HW_CHECK_FLOAT_EQ(third", C, "third == 0.3333333 (4 ulps)",
                 "0.3333333333333333", "0.3333333"),
        compared("HW_CHECK_FLOAT_EQ(std::nan", C, 'std::nan("") == std::nan("") (4 ulps)', "nan",
                 "nan"),
        compared("HW_ASSERT_FLOAT_EQ(1.0f", A, "1.0f == 1.0001f (4 ulps)", "1", "1.0001"),
    ],
    "failures_reported_from_outside_a_check": [
        "tests/programs/radio.cpp:12: expected an even number, got 3",
        at('"from a thread"') + "from a thread",
        at('"fatal\\nover two lines"') + "fatal\nover two lines",
    ],
    "checks_of_checks": [
        check('HW_CHECK_FAILS(expect_even(4', C, 'expect_even(4, "radio.cpp", 1) fails with "even"',
              "  failures: none"),
        check('"right: 9"', C, 'HW_CHECK(parse_port("7") == 8) fails with "right: 9"',
              "  failures: " + at('"right: 9"') + C + 'parse_port("7") == 8',
              "       left: 7", "      right: 8"),
    ],
}

def matched(snippet, word, value, matcher, shown, expected, *lines):
    return check(snippet, word, "%s matches %s" % (value, matcher), "  value: " + shown,
                 "  expected: " + expected, *lines)


EXPECTED["matchers_show_the_value_and_what_was_expected"] = [
    matched('contains("port")', C, "config", 'hwsuite::contains("port")', '"host=a"',
            'a string containing "port"'),
    matched('starts_with("port")', C, "config", 'hwsuite::starts_with("port")', '"host=a"',
            'a string starting with "port"'),
    matched('ends_with("b")', C, "config", 'hwsuite::ends_with("b")', '"host=a"',
            'a string ending with "b"'),
    matched('matches("[a-z]+"));', C, "config", 'hwsuite::matches("[a-z]+")', '"host=a"',
            'a string matching the regular expression "[a-z]+"'),
    matched("contains(8080)", C, "ports", "hwsuite::contains(8080)", "[80, 443]",
            "a range with an element equal to 8080"),
    matched("each(hwsuite::is_not(443))", C, "ports", "hwsuite::each(hwsuite::is_not(443))",
            "[80, 443]", "a range whose every element is not equal to 443"),
    matched("any_of(8443, 8080)", C, "ports",
            "hwsuite::elements_are(80, hwsuite::any_of(8443, 8080))", "[80, 443]",
            "a range of exactly 2 elements: equal to 80; equal to 8443 or equal to 8080"),
    matched("elements_are(80));", C, "ports", "hwsuite::elements_are(80)", "[80, 443]",
            "a range of exactly 1 element: equal to 80"),
    matched("all_of(hwsuite::is_not(0)", C, "port",
            "hwsuite::all_of(hwsuite::is_not(0), IsEven{})", "81",
            "not equal to 0 and an even number"),
    check('starts_with("missing")', C,
          'parse_port("") throws std::invalid_argument with what() a string starting with '
          '"missing"', thrown(EMPTY)),
    matched('equals("abd")', A, "name", 'hwsuite::equals("abd")', '"abc"', 'equal to "abd"',
            "  context"),
]

PASSED = ["every_form_passes"]


class CheckFormTest(ProgramTestCase):
    def test_each_form_fails_with_its_whole_text_and_passes_in_every_way_of_running(self):
        for args in ([], ["--test-threads", "1"], ["--force-run-in-process"]):
            with self.subTest(args=args):
                result = run(GATE_ARGS + ["--format", "json"] + args, env=GATE_ENV,
                             executable=program("check_form_tests"))
                self.assertEqual(result.status, 101, result.stderr)
                events = [json.loads(line) for line in result.stdout.decode().splitlines()]
                finished = {event["name"]: event for event in events
                            if event["type"] == "test" and event["event"] != "started"}
                self.assertEqual(sorted(finished), sorted(list(EXPECTED) + PASSED))
                for name, failures in EXPECTED.items():
                    with self.subTest(test=name):
                        self.assertEqual(finished[name]["event"], "failed")
                        self.assertEqual(finished[name]["message"], "\n".join(failures))
                for name in PASSED:
                    self.assertEqual(finished[name], {"type": "test", "event": "ok", "name": name})


if __name__ == "__main__":
    import unittest
    unittest.main()
