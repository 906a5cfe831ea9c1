"""Refusals of the command line, the order of its checks, and arguments that are not UTF-8."""

import os
import tempfile
import unittest

from run_program import GATE_ARGS, GATE_ENV, ProgramTestCase, run

NIGHTLY_Z = "the option `Z` is only accepted on the nightly compiler"
BAD_Z = "Unrecognized option to `Z`"
EMPTY = "cannot parse integer from empty string"
INVALID = "invalid digit found in string"
TOO_LARGE = "number too large to fit in target type"
BOTH_IGNORED = "the options --include-ignored and --ignored are mutually exclusive"


def gated(name, what="flag"):
    return 'The "%s" %s is only accepted on the nightly compiler with -Z unstable-options' % (
        name, what)


def seed_error(reason):
    return "argument for --shuffle-seed must be a number (error: %s)" % reason


def threads_error(reason):
    return "argument for --test-threads must be a number > 0 (error: %s)" % reason


def colour_error(value):
    return "argument for --color must be auto, always, or never (was %s)" % value


def format_error(value):
    return "argument for --format must be pretty, terse, json or junit (was %s)" % value


class RefusalTest(ProgramTestCase):

    def check_refusals(self, cases, env=None):
        for args, message in cases:
            with self.subTest(args=args):
                self.assert_refused(run(args, env=env), message)

    def test_scan_errors(self):
        self.check_refusals([
            (["--bogus"], "Unrecognized option: 'bogus'"),
            (["-x"], "Unrecognized option: 'x'"),
            (["-qx"], "Unrecognized option: 'x'"),
            (["-q-"], "Unrecognized option: '-'"),
            # A cluster is read by character, not by byte.
            (["-\u00e9"], "Unrecognized option: '\u00e9'"),
            (["--\u00fcber"], "Unrecognized option: '\u00fcber'"),
            (["--foo=1"], "Unrecognized option: 'foo'"),
            (["--=1"], "Unrecognized option: ''"),
            (["--hx"], "Unrecognized option: 'hx'"),
            (["--Q"], "Unrecognized option: 'Q'"),
            (["--LIST"], "Unrecognized option: 'LIST'"),
            # The first error of the scan ends it.
            (["--bogus", "--list="], "Unrecognized option: 'bogus'"),
            (["--list=", "--bogus"], "Option 'list' does not take an argument"),
            (["--list="], "Option 'list' does not take an argument"),
            (["--list=1"], "Option 'list' does not take an argument"),
            (["--h=1"], "Option 'h' does not take an argument"),
            (["--help="], "Option 'help' does not take an argument"),
            (["--q=x"], "Option 'q' does not take an argument"),
            (["--nocapture=0"], "Option 'nocapture' does not take an argument"),
            (["--test-threads"], "Argument to option 'test-threads' missing"),
            (["--logfile"], "Argument to option 'logfile' missing"),
            (["--skip", "a", "--skip"], "Argument to option 'skip' missing"),
            (["-Z"], "Argument to option 'Z' missing"),
            (["--Z"], "Argument to option 'Z' missing"),
            (["-qZ"], "Argument to option 'Z' missing"),
            # A value is the next argument whatever it looks like.
            (["--test-threads", "--list"], threads_error(INVALID)),
        ])

    def test_repeated_options_checked_in_table_order_after_the_scan(self):
        self.check_refusals([
            (["-h", "-h"], "Option 'help' given more than once"),
            (["-h", "--help"], "Option 'help' given more than once"),
            (["--h", "-h"], "Option 'help' given more than once"),
            (["-q", "--quiet"], "Option 'quiet' given more than once"),
            (["-qq"], "Option 'quiet' given more than once"),
            (["--list", "--list"], "Option 'list' given more than once"),
            (["--color", "auto", "--color", "auto"], "Option 'color' given more than once"),
            (["--logfile", "a", "--logfile", "a"], "Option 'logfile' given more than once"),
            (["-Z", "x", "-Zy"], "Option 'Z' given more than once"),
            (["--nocapture", "--nocapture"], "Option 'nocapture' given more than once"),
            (["--list", "--list", "--bogus"], "Unrecognized option: 'bogus'"),
            (["--list", "--list", "--include-ignored", "--include-ignored"],
             "Option 'include-ignored' given more than once"),
            (["--nocapture", "--nocapture", "--show-output", "--show-output"],
             "Option 'show-output' given more than once"),
            # Repetition beats help and every later check.
            (["-h", "--list", "--list"], "Option 'list' given more than once"),
            (["--test-threads", "0", "--test-threads", "0"],
             "Option 'test-threads' given more than once"),
        ])

    def test_gate(self):
        self.check_refusals([
            (["-Z", "unstable-options"], NIGHTLY_Z),
            (["-Z", "unstable"], NIGHTLY_Z),
            (["-Z", "unstable-options", "--shuffle"], NIGHTLY_Z),
            (["-Z", "unstable-options", "--format", "json"], NIGHTLY_Z),
        ])
        for allowed in ("1", "", "0"):
            self.check_refusals([
                (["-Z", "unstable"], BAD_Z),
                (["-Z", "unstable-options "], BAD_Z),
                (["-Z", "UNSTABLE-OPTIONS"], BAD_Z),
                (["-Z=unstable-options"], BAD_Z),
                (["-Zq"], BAD_Z),
                (["-Z", ""], BAD_Z),
            ], env={"UNSTABLE_OPTIONS_ALLOWED": allowed})
        # A value that is not UTF-8 leaves the variable unset.
        self.check_refusals([(GATE_ARGS, NIGHTLY_Z)],
                            env={"UNSTABLE_OPTIONS_ALLOWED": b"\xff"})

    def test_gated_options_without_the_gate(self):
        cases = [
            (["--force-run-in-process"], gated("force-run-in-process")),
            (["--exclude-should-panic"], gated("exclude-should-panic")),
            (["--fail-fast"], gated("fail-fast")),
            (["--report-time"], gated("report-time")),
            (["--ensure-time"], gated("ensure-time")),
            (["--shuffle"], gated("shuffle")),
            (["--shuffle-seed", "1"], gated("shuffle-seed", "option")),
            (["--format", "json"], gated("json", "format")),
            (["--format", "junit"], gated("junit", "format")),
            (["--list", "--format=junit"], gated("junit", "format")),
            # Checked in this order, whatever the order on the command line.
            (["--ensure-time", "--force-run-in-process"], gated("force-run-in-process")),
            (["--fail-fast", "--exclude-should-panic"], gated("exclude-should-panic")),
            (["--report-time", "--fail-fast"], gated("fail-fast")),
            (["--ensure-time", "--report-time"], gated("report-time")),
            (["--shuffle", "--ensure-time"], gated("ensure-time")),
            (["--shuffle-seed", "1", "--shuffle"], gated("shuffle")),
            (["--format", "json", "--shuffle-seed", "x"], gated("shuffle-seed", "option")),
            (["--shuffle-seed", "x"], gated("shuffle-seed", "option")),
        ]
        self.check_refusals(cases)
        # The variable alone does not open the gate.
        self.check_refusals(cases, env=GATE_ENV)

    def test_values(self):
        self.check_refusals([
            (["--test-threads", "0"], "argument for --test-threads must not be 0"),
            (["--test-threads", "00"], "argument for --test-threads must not be 0"),
            (["--test-threads", "+0"], "argument for --test-threads must not be 0"),
            (["--test-threads="], threads_error(EMPTY)),
            (["--test-threads", ""], threads_error(EMPTY)),
            (["--test-threads", "+"], threads_error(INVALID)),
            (["--test-threads", "-"], threads_error(INVALID)),
            (["--test-threads", "-3"], threads_error(INVALID)),
            (["--test-threads", "++3"], threads_error(INVALID)),
            (["--test-threads", " 3"], threads_error(INVALID)),
            (["--test-threads", "3 "], threads_error(INVALID)),
            (["--test-threads", "1_000"], threads_error(INVALID)),
            (["--test-threads", "\u0663"], threads_error(INVALID)),
            (["--test-threads", "18446744073709551616"], threads_error(TOO_LARGE)),
            (["--test-threads", "99999999999999999999"], threads_error(TOO_LARGE)),
            (["--color", "purple"], colour_error("purple")),
            (["--color", ""], colour_error("")),
            (["--color", "AUTO"], colour_error("AUTO")),
            (["--color", " auto"], colour_error(" auto")),
            (["--color=always="], colour_error("always=")),
            (["--format", "xml"], format_error("xml")),
            (["--format", ""], format_error("")),
            (["--format", "Pretty"], format_error("Pretty")),
            (["--format", "json "], format_error("json ")),
            (["-q", "--format", "quiet"], format_error("quiet")),
            (["--include-ignored", "--ignored"], BOTH_IGNORED),
        ])
        self.check_refusals([
            (GATE_ARGS + ["--shuffle-seed", ""], seed_error(EMPTY)),
            (GATE_ARGS + ["--shuffle-seed=x"], seed_error(INVALID)),
            (GATE_ARGS + ["--shuffle-seed", "-1"], seed_error(INVALID)),
            (GATE_ARGS + ["--shuffle-seed", "+"], seed_error(INVALID)),
            (GATE_ARGS + ["--shuffle-seed", "0x10"], seed_error(INVALID)),
            (GATE_ARGS + ["--shuffle-seed", "18446744073709551616"], seed_error(TOO_LARGE)),
            (GATE_ARGS + ["--shuffle-seed", "184467440737095516150"], seed_error(TOO_LARGE)),
            # Read from left to right: the overflow comes before the bad character.
            (GATE_ARGS + ["--shuffle-seed", "99999999999999999999x"], seed_error(TOO_LARGE)),
            (GATE_ARGS + ["--shuffle-seed", "1x99999999999999999999"], seed_error(INVALID)),
            (GATE_ARGS + ["--format", "xml"], format_error("xml")),
        ], env=GATE_ENV)

    def test_earlier_step_reports_first(self):
        self.check_refusals([
            (["--color", "purple", "--format", "xml"], colour_error("purple")),
            (["--format", "xml", "--color", "purple"], colour_error("purple")),
            (["--ignored", "--include-ignored", "--test-threads", "0"], BOTH_IGNORED),
            (["--test-threads", "0", "--color", "purple"],
             "argument for --test-threads must not be 0"),
            (["--format", "json", "--include-ignored", "--ignored"], BOTH_IGNORED),
            (["--fail-fast", "--include-ignored", "--ignored"], gated("fail-fast")),
            (["-Z", "x", "--fail-fast"], NIGHTLY_Z),
            (["--bogus", "-Z", "x"], "Unrecognized option: 'bogus'"),
        ])
        self.check_refusals([
            (["-Z", "x", "--fail-fast"], BAD_Z),
            (GATE_ARGS + ["--shuffle-seed", "x", "--test-threads", "0"], seed_error(INVALID)),
            (GATE_ARGS + ["--shuffle-seed", "x", "--include-ignored", "--ignored"],
             seed_error(INVALID)),
        ], env=GATE_ENV)

    def test_refusal_writes_no_warning_and_creates_no_log_file(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "log.txt")
            for args, message in [
                    (["--logfile", path, "--color", "purple"], colour_error("purple")),
                    (["--test-threads", "0", "--logfile", path],
                     "argument for --test-threads must not be 0"),
                    (["--logfile", path, "--format", "json"], gated("json", "format")),
            ]:
                with self.subTest(args=args):
                    self.assert_refused(run(args), message)
                    self.assertFalse(os.path.exists(path))


class ArgumentEncodingTest(ProgramTestCase):

    def test_argument_that_is_not_utf8_stops_before_parsing(self):
        cases = [
            ([b"a\xffb"], r'argument 1 is not valid UTF-8: "a\xffb"'),
            # Even a request for help, or a bad option, does not get through.
            ([b"-h", b"a\xffb"], r'argument 2 is not valid UTF-8: "a\xffb"'),
            ([b"--bogus", b"\xfe"], r'argument 2 is not valid UTF-8: "\xfe"'),
            ([b"--", b"ok", b"\xc0\xaf"], r'argument 3 is not valid UTF-8: "\xc0\xaf"'),
            # Surrogates and code points past U+10FFFF are not UTF-8.
            ([b"\xed\xa0\x80"], r'argument 1 is not valid UTF-8: "\xed\xa0\x80"'),
            ([b"\xf4\x90\x80\x80"], r'argument 1 is not valid UTF-8: "\xf4\x90\x80\x80"'),
            ([b"\xe2\x82"], r'argument 1 is not valid UTF-8: "\xe2\x82"'),
            # Valid characters stay as they are around the bad byte.
            ([b"\xc3\xa9\xff\xe2\x82\xac"], 'argument 1 is not valid UTF-8: "\u00e9\\xff\u20ac"'),
            ([b'q"\\\x01\xff'], r'argument 1 is not valid UTF-8: "q\"\\\x01\xff"'),
            ([b"--logfile", b"\xff"], r'argument 2 is not valid UTF-8: "\xff"'),
            # The first bad argument is reported.
            ([b"x", b"\xfe", b"\xff"], r'argument 2 is not valid UTF-8: "\xfe"'),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assert_fatal(run(args), message)

    def test_program_name_that_is_not_utf8_is_argument_0(self):
        self.assert_fatal(run(["-h"], argv0=b"./s\xffite"),
                          r'argument 0 is not valid UTF-8: "./s\xffite"')


if __name__ == "__main__":
    unittest.main()
