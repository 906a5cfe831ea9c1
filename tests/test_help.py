"""The usage text: when it is printed, its program name, its layout, and failed writes."""

import os
import tempfile
import unittest

from run_program import (GATE_ARGS, PROGRAM_NAME, RUN, ProgramTestCase, fatal_line, run,
                         run_without_arguments)

GOLDEN_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden", "usage.txt")
HEADER = b"Usage: ./suite [OPTIONS] [FILTERS...]\n"

# Main names of the listed options, in the order of the usage text.
OPTION_ORDER = [
    "--include-ignored", "--ignored", "--force-run-in-process", "--exclude-should-panic",
    "--test", "--bench", "--list", "--fail-fast", "--help", "--logfile", "--no-capture",
    "--test-threads", "--skip", "--quiet", "--exact", "--color", "--format", "--show-output",
    "-Z", "--report-time", "--ensure-time", "--shuffle", "--shuffle-seed",
]
# Options whose name and hint reach the description column.
LONG_LEFT_PARTS = {"--include-ignored", "--force-run-in-process", "--exclude-should-panic",
                   "--test-threads", "--color", "--format", "--shuffle-seed"}
DESCRIPTION_COLUMN = 24
DESCRIPTION_WIDTH = 54

# Every variable the harness reads, each set to a value it would stop on.
MALFORMED_ENVIRONMENT = {
    "UNSTABLE_OPTIONS_ALLOWED": "1", "TEST_THREADS": "0", "TEST_SHUFFLE_SEED": "x",
    "TEST_TIME_UNIT": "1", "TEST_TIME_INTEGRATION": "1", "TEST_TIME_DOCTEST": "1",
    "TEST_SHUFFLE": "1", "TEST_NOCAPTURE": "1",
}


def golden_usage():
    if not os.path.isfile(GOLDEN_PATH):
        raise AssertionError("the golden usage text %s is missing" % GOLDEN_PATH)
    with open(GOLDEN_PATH, "rb") as golden:
        return golden.read()


def usage_for(program_name):
    text = golden_usage()
    assert text.startswith(HEADER), "golden usage text must be for program name ./suite"
    return b"Usage: " + program_name + b" [OPTIONS] [FILTERS...]\n" + text[len(HEADER):]


class HelpTest(ProgramTestCase):

    def test_help_wins_over_every_later_check(self):
        cases = [
            ["-h"], ["--help"], ["--h"], ["-qh"], ["foo", "--help"], ["--list", "-h"],
            ["-h", "--test-threads", "0"], ["-h", "--color=purple"], ["-h", "--format", "xml"],
            ["-h", "--format", "json"], ["-h", "-Z", "bogus"], ["-h", "--shuffle"],
            ["-h", "--shuffle-seed", "x"], ["-h", "--report-time", "--fail-fast"],
            ["-h", "--ignored", "--include-ignored"], ["--skip", "-h", "--help"],
        ]
        expected = golden_usage()
        for args in cases:
            with self.subTest(args=args):
                self.assert_completes(run(args), expected)

    def test_help_reads_no_variable(self):
        expected = golden_usage()
        for args in (["-h"], ["-h"] + GATE_ARGS + ["--report-time", "--shuffle"],
                     ["-h", "-Z", "bogus"]):
            for env in (MALFORMED_ENVIRONMENT, {"TEST_SHUFFLE_SEED": "x"}):
                with self.subTest(args=args, env=env):
                    self.assert_completes(run(args, env=env), expected)
        # Without the variable the gate would refuse "-Z"; help does not consult it.
        self.assert_completes(run(["-h"] + GATE_ARGS), expected)

    def test_help_with_a_log_file_neither_warns_nor_creates_it(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "log.txt")
            self.assert_completes(run(["-h", "--logfile", path]), golden_usage())
            self.assertFalse(os.path.exists(path))

    def test_errors_of_the_scan_and_repetition_beat_help(self):
        # No usage text goes out, only the error line.
        cases = [
            (["-h", "--bogus"], "'bogus'"),
            (["-hx"], "'x'"),
            (["-h", "-h"], "'help'"),
            (["-h", "--test-threads"], "'test-threads'"),
            (["-h", "--list=1"], "'list'"),
            (["--help=yes"], "'help'"),
        ]
        for args, fragment in cases:
            with self.subTest(args=args):
                self.assert_refused(run(args), fragment)

    def test_program_name_is_printed_as_passed(self):
        for name in (PROGRAM_NAME, b"hwsuite", b"/usr/local/bin/my suite", b"",
                     "t\u00e9st-\u20ac".encode(), b"--list", b"  spaced  "):
            with self.subTest(name=name):
                self.assert_completes(run(["-h"], argv0=name), usage_for(name))

    def test_empty_argument_list_runs_the_suite(self):
        # With no argument at all there is nothing to parse, so "..." (the program name used
        # then) can never be printed: help cannot be asked for. Recent kernels also hand the
        # program one empty argument instead; either way the suite runs with every default.
        self.assert_completes(run_without_arguments(), RUN)
        self.assert_completes(run_without_arguments({"TEST_THREADS": "2"}), RUN)

    def test_failed_write_is_a_fatal_error(self):
        cases = [
            ("broken", "failed printing to stdout: Broken pipe (os error 32)"),
            ("full", "failed printing to stdout: No space left on device (os error 28)"),
        ]
        for mode, message in cases:
            with self.subTest(stdout=mode):
                result = run(["-h"], stdout=mode)
                self.assertEqual((result.stderr, result.status), (fatal_line(message), 101))

    def test_closed_stdout_drops_the_text(self):
        result = run(["--help"], stdout="closed")
        self.assertEqual((result.stderr, result.status), (b"", 0))


class UsageLayoutTest(ProgramTestCase):
    """Checks the printed layout rule by rule, independently of the golden file."""

    def setUp(self):
        result = run(["-h"])
        self.assertEqual((result.stderr, result.status), (b"", 0))
        self.text = result.stdout.decode()
        lines = self.text.split("\n")
        self.assertEqual(lines[:3], ["Usage: ./suite [OPTIONS] [FILTERS...]", "", "Options:"])
        end = lines.index("", 3)
        self.option_lines = lines[3:end]
        # Two empty lines separate the option list from the trailer.
        self.assertEqual(lines[end:end + 2], ["", ""])
        self.assertNotEqual(lines[end + 2], "")
        self.trailer = lines[end + 2:]

    def rows(self):
        """(main name, left part, description rows) for each option, in order."""
        options = []
        column = DESCRIPTION_COLUMN
        for line in self.option_lines:
            if line.startswith(" " * column):
                self.assertTrue(options, line)
                options[-1][2].append(line[column:])
                continue
            # The short-name column, then the long name.
            self.assertRegex(line, r"^    (-\S, --|-\S |    --)")
            if len(line) > column and line[column - 1] == " " and line[column] != " ":
                left, description = line[:column], [line[column:]]
            else:
                # Too long to pad: the description starts on the next line.
                self.assertGreaterEqual(len(line), column, line)
                left, description = line, []
            names = [word.rstrip(",") for word in left.split() if word.startswith("-")]
            options.append((names[-1], left, description))
        return options

    def test_options_in_table_order_without_the_hidden_one(self):
        self.assertEqual([name for name, _, _ in self.rows()], OPTION_ORDER)
        self.assertNotIn("nocapture", self.text)

    def test_long_left_parts_put_the_description_on_the_next_line(self):
        lefts = {name: left for name, left, _ in self.rows()}
        self.assertEqual({name for name, left in lefts.items() if len(left) > 24},
                         LONG_LEFT_PARTS)
        # A flag's left part keeps its trailing space; a hint ends it.
        self.assertEqual(lefts["--include-ignored"], "        --include-ignored ")
        self.assertEqual(lefts["--shuffle-seed"], "        --shuffle-seed SEED")
        self.assertEqual(lefts["-Z"], "    -Z unstable-options ")

    def test_description_rows_are_wrapped_at_54(self):
        for name, _, description in self.rows():
            self.assertTrue(description, name)
            for row in description:
                with self.subTest(option=name, row=row):
                    self.assertEqual(row, row.strip())
                    self.assertNotIn("  ", row)
                    self.assertTrue(len(row) <= DESCRIPTION_WIDTH or " " not in row)

    def test_rows_as_laid_out(self):
        text = self.text
        for row in [
                "\n    -h, --help          Display this message\n",
                "\n        --logfile PATH  Write logs to the specified file (deprecated)\n",
                "\n        --include-ignored \n                        Run ignored and not "
                "ignored tests\n",
                "\n    -Z unstable-options Enable nightly-only flags:\n                        "
                "unstable-options = Allow use of experimental features\n",
                "\n        --no-capture    don't capture stdout/stderr of each task, allow\n"
                "                        printing directly\n",
                "\n    -q, --quiet         Display one character per test instead of one line.",
        ]:
            with self.subTest(row=row):
                self.assertIn(row, text)
        descriptions = {name: description for name, _, description in self.rows()}
        self.assertEqual(descriptions["--color"], [
            "Configure coloring of output:",
            "auto = colorize if stdout is a tty and tests are run",
            "on serially (default);",
            "always = always colorize output;",
            "never = never colorize output;",
        ])
        self.assertEqual(descriptions["--format"], [
            "Configure formatting of output:",
            "pretty = Print verbose output;",
            "terse = Display one character per test;",
            "json = Output a json document;",
            "junit = Output a JUnit document",
        ])

    def test_trailer(self):
        self.assertTrue(self.text.endswith("\n") and not self.text.endswith("\n\n"))
        self.assertTrue(self.trailer[0].startswith(
            "The FILTER string is tested against the name of all tests"))
        for line in ["All tests have their standard output and standard error captured by "
                     "default.",
                     'This can be overridden with the --no-capture flag to a value other than '
                     '"0".',
                     "Logging is not captured by default.",
                     "Test Attributes:"]:
            with self.subTest(line=line):
                self.assertIn(line, self.trailer)
        attributes = self.trailer.index("Test Attributes:")
        self.assertEqual(self.trailer[attributes + 1], "")
        # Five blocks separated by single empty lines; the text ends after the last line.
        self.assertEqual(self.trailer[-1], "")
        self.assertEqual(self.trailer[:-1].count(""), 5)
        self.assertNotIn(["", ""], [self.trailer[i:i + 2] for i in range(len(self.trailer) - 2)])


if __name__ == "__main__":
    unittest.main()
