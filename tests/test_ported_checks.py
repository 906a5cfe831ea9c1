"""A doctest suite moved onto hwsuite by renaming its macros, and nothing else, fails the same
checks and shows the same values.

ported/doctest_style.cpp is the suite as doctest users write it, each check that doctest fails
marked `// fails`; programs/ported_checks.cpp is the port. The port is the original with the
names of RENAMES replaced, word by word; the checks that fail in it are the marked ones, the
tests that fail are those with a marked check, and the values each failure shows are listed
below beside the ones doctest shows for the same check (bench/ported_checks.py runs doctest
itself and compares). The whole report is compared in test_approved_output.py."""

import os
import re
import unittest

from run_program import ProgramTestCase, program, run

HERE = os.path.dirname(os.path.abspath(__file__))
ORIGINAL = os.path.join(HERE, "ported", "doctest_style.cpp")
PORT = os.path.join(HERE, "programs", "ported_checks.cpp")

# doctest's names and hwsuite's, as a port replaces them (a name followed by "(").
RENAMES = [
    ("TEST_CASE_FIXTURE", "HW_TEST_CASE_F"),
    ("TEST_CASE", "HW_TEST_CASE"),
    ("SUBCASE", "HW_SECTION"),
    ("REQUIRE", "HW_ASSERT"),
    ("REQUIRE_FALSE", "HW_ASSERT_FALSE"),
    ("REQUIRE_THROWS", "HW_ASSERT_THROWS"),
    ("REQUIRE_THROWS_AS", "HW_ASSERT_THROWS"),
    ("REQUIRE_THROWS_WITH", "HW_ASSERT_THROWS_MESSAGE"),
    ("REQUIRE_NOTHROW", "HW_ASSERT_NO_THROW"),
    ("CHECK", "HW_CHECK"),
    ("CHECK_FALSE", "HW_CHECK_FALSE"),
    ("CHECK_MESSAGE", "HW_CHECK"),
    ("CHECK_EQ", "HW_CHECK_EQ"),
    ("CHECK_NE", "HW_CHECK_NE"),
    ("CHECK_LT", "HW_CHECK_LT"),
    ("CHECK_LE", "HW_CHECK_LE"),
    ("CHECK_GT", "HW_CHECK_GT"),
    ("CHECK_GE", "HW_CHECK_GE"),
    ("CHECK_THROWS", "HW_CHECK_THROWS"),
    ("CHECK_THROWS_AS", "HW_CHECK_THROWS"),
    ("CHECK_THROWS_WITH", "HW_CHECK_THROWS_MESSAGE"),
    ("CHECK_NOTHROW", "HW_CHECK_NO_THROW"),
    ("INFO", "HW_INFO"),
    ("CAPTURE", "HW_CAPTURE"),
    ("FAIL", "HW_FAIL"),
    ("doctest::Approx", "hwsuite::approx"),
]
INCLUDES = [("#include <doctest/doctest.h>", "#include <hwsuite/hwsuite.h>")]

# For each failing check, by the text of its line in the original: the values doctest shows
# (its "values:" line and what it logged) and the lines hwsuite shows after the check's own.
SHOWN = {
    "CHECK(port == 8081);": ("8080 == 8081", ["   left: 8080", "  right: 8081"]),
    "CHECK(port != 8080);": ("8080 != 8080", ["   left: 8080", "  right: 8080"]),
    "CHECK(port < 80);": ("8080 <  80", ["   left: 8080", "  right: 80"]),
    "CHECK(port > 9000);": ("8080 >  9000", ["   left: 8080", "  right: 9000"]),
    "CHECK_NE(port, 8080);": ("8080, 8080", ["   left: 8080", "  right: 8080"]),
    "CHECK_GE(port, 9000);": ("8080, 9000", ["   left: 8080", "  right: 9000"]),
    'CHECK(greeting == "hello, there");':
        ("hello, world == hello, there", ['   left: "hello, world"', '  right: "hello, there"']),
    "CHECK(greeting.size() == 13u);": ("12 == 13", ["   left: 12", "  right: 13"]),
    'CHECK(greeting.substr(0, 5) != "hello");':
        ("hello != hello", ['   left: "hello"', '  right: "hello"']),
    "CHECK(ports.empty());": ("false", []),
    "CHECK_FALSE(ports.size() == 2u);": ("2 == 2", ["   left: 2", "  right: 2"]),
    "CHECK((ports.size() == 2u && ports[0] == 443));": ("false", []),
    'CHECK_MESSAGE(ports.size() == 3u, "two ports are open");':
        ("2 == 3 / two ports are open", ["   left: 2", "  right: 3", "  two ports are open"]),
    "CHECK(ratio(1, 3) == doctest::Approx(0.3));":
        ("0.333333 == Approx( 0.3 )", ["   left: 0.3333333333333333", "  right: approx(0.3)"]),
    "CHECK(ratio(1, 2) != doctest::Approx(0.5));":
        ("0.5 != Approx( 0.5 )", ["   left: 0.5", "  right: approx(0.5)"]),
    'CHECK_THROWS(parse_port("80"));': ("did NOT throw at all", ["  thrown: nothing"]),
    'CHECK_THROWS_AS(parse_port("http"), std::out_of_range);':
        ('threw a DIFFERENT exception: "not a port: http"',
         ['  thrown: std::invalid_argument: "not a port: http"']),
    'CHECK_THROWS_WITH(parse_port("http"), "not a port");':
        ('threw a DIFFERENT exception: "not a port: http"',
         ['  thrown: std::invalid_argument: "not a port: http"']),
    'CHECK_THROWS_WITH(parse_port("80"), "not a port: 80");':
        ("did NOT throw at all", ["  thrown: nothing"]),
    'CHECK_NOTHROW(parse_port("http"));':
        ('THREW exception: "not a port: http"',
         ['  thrown: std::invalid_argument: "not a port: http"']),
    "CHECK(i < 2);": ("2 <  2 / reading the ports of example.org / i := 2",
                      ["   left: 2", "  right: 2", "  reading the ports of example.org",
                       "  i := 2"]),
    "CHECK(ports.size() == 1u);":
        ("0 == 1", ["   left: 0", "  right: 1", '  in section "one fewer"']),
    "CHECK(open[1] == 8443);": ("443 == 8443", ["   left: 443", "  right: 8443"]),
    'REQUIRE_FALSE(parse_port("80") == 80);': ("80 == 80", ["   left: 80", "  right: 80"]),
    'REQUIRE_THROWS_WITH(parse_port("x"), "not a port: y");':
        ('threw a DIFFERENT exception: "not a port: x"',
         ['  thrown: std::invalid_argument: "not a port: x"']),
    'FAIL("the device did not answer");': ("the device did not answer", []),
}


def port(text):
    for before, after in INCLUDES:
        text = text.replace(before, after)
    names = sorted(RENAMES, key=lambda pair: -len(pair[0]))
    table = dict(names)
    pattern = re.compile(r"(?<![\w:])(%s)\(" % "|".join(re.escape(name) for name, _ in names))
    return pattern.sub(lambda match: table[match.group(1)] + "(", text)


def read(path):
    with open(path, encoding="utf-8") as source:
        return source.read()


def marked_lines(text):
    """{line number: the check's text} of the checks marked `// fails`."""
    marked = {}
    for number, line in enumerate(text.splitlines(), 1):
        if line.rstrip().endswith("// fails"):
            marked[number] = line.split("//")[0].strip()
    return marked


def test_cases(text):
    """[(name, first line, last line)] of the original's test cases."""
    starts = [(number, re.search(r'"([^"]+)"\)', line).group(1))
              for number, line in enumerate(text.splitlines(), 1)
              if line.startswith("TEST_CASE")]
    ends = [start for start, _ in starts[1:]] + [len(text.splitlines()) + 1]
    return [(name, start, end - 1) for (start, name), end in zip(starts, ends)]


class PortedChecksTest(ProgramTestCase):
    def setUp(self):
        self.original = read(ORIGINAL)
        self.result = run(["--test-threads", "1"], executable=program("ported_checks"))
        self.output = self.result.stdout.decode()

    def failures(self):
        """{line: [lines shown after the check's own]} of each failure the port reported."""
        shown = {}
        current = None
        for line in self.output.splitlines():
            match = re.match(r"tests/programs/ported_checks\.cpp:(\d+): ", line)
            if match:
                current = shown.setdefault(int(match.group(1)), [])
            elif current is not None and line.startswith("  "):
                current.append(line)
            else:
                current = None
        return shown

    def test_the_port_only_renames_the_macros(self):
        self.assertEqual(port(self.original), read(PORT))

    def test_the_port_fails_the_checks_that_doctest_fails(self):
        self.assertEqual(self.result.status, 101)
        self.assertEqual(sorted(self.failures()), sorted(marked_lines(self.original)))

    def test_the_port_fails_the_tests_that_doctest_fails(self):
        marked = marked_lines(self.original)
        for name, first, last in test_cases(self.original):
            with self.subTest(test=name):
                fails = any(first <= line <= last for line in marked)
                verdict = "FAILED" if fails else "ok"
                self.assertIn("test %s ... %s\n" % (name, verdict), self.output)

    def test_each_failure_shows_the_values_doctest_shows(self):
        failures = self.failures()
        marked = marked_lines(self.original)
        self.assertEqual(sorted(SHOWN), sorted(marked.values()))
        for line, check in marked.items():
            with self.subTest(check=check):
                self.assertEqual(failures[line], SHOWN[check][1])


if __name__ == "__main__":
    unittest.main()
