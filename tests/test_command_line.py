"""Refusals of the command line as the user sees them, and arguments that are not UTF-8.

The parser's checks, their order and the wording of each refusal are tested word for word in
src/cli/command_line_test.cpp. Here each kind of refusal is checked to reach the user as one
error line on standard error, with nothing on standard output and status 101; a fragment of the
line tells which check fired.
"""

import os
import tempfile
import unittest

from run_program import GATE_ARGS, GATE_ENV, JSON_RUN, ProgramTestCase, run


class RefusalTest(ProgramTestCase):

    def check_refusals(self, cases, env=None):
        for args, fragment in cases:
            with self.subTest(args=args):
                self.assert_refused(run(args, env=env), fragment)

    def test_every_kind_of_refusal_is_one_error_line(self):
        self.check_refusals([
            (["--bogus"], "'bogus'"),
            # Arguments reach the parser as text: a cluster is read by character.
            (["-q\u00e9"], "'\u00e9'"),
            (["--\u00fcber"], "'\u00fcber'"),
            (["--list=1"], "'list'"),
            (["--test-threads"], "'test-threads'"),
            (["-h", "--help"], "'help'"),
            (["-Z", "unstable-options"], "`Z`"),
            (["--fail-fast"], '"fail-fast"'),
            (["--shuffle-seed", "1"], '"shuffle-seed"'),
            (["--format", "junit"], '"junit"'),
            (["--test-threads", "0"], "--test-threads"),
            (["--test-threads", "\u0663"], "--test-threads"),
            (["--color", "purple"], "purple"),
            (["--format", "xml"], "xml"),
            (["--include-ignored", "--ignored"], "--include-ignored"),
        ])
        self.check_refusals([
            (GATE_ARGS + ["--shuffle-seed", "x"], "--shuffle-seed"),
            (["-Z", "unstable"], "`Z`"),
        ], env=GATE_ENV)

    def test_gate_variable_is_read_from_the_environment(self):
        # Set to anything that is text, it opens the gate together with "-Z unstable-options".
        for value in ("1", "", "0", "no"):
            with self.subTest(value=value):
                self.assert_completes(
                    run(GATE_ARGS + ["--format", "json"],
                        env={"UNSTABLE_OPTIONS_ALLOWED": value}), JSON_RUN)
        # A value that is not UTF-8 leaves the variable unset.
        for env in ({}, {"UNSTABLE_OPTIONS_ALLOWED": b"\xff"}):
            with self.subTest(env=env):
                self.assert_refused(run(GATE_ARGS + ["--format", "json"], env=env), "`Z`")

    def test_refusal_writes_no_warning_and_creates_no_log_file(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "log.txt")
            for args, fragment in [
                    (["--logfile", path, "--color", "purple"], "purple"),
                    (["--test-threads", "0", "--logfile", path], "--test-threads"),
                    (["--logfile", path, "--format", "json"], '"json"'),
            ]:
                with self.subTest(args=args):
                    self.assert_refused(run(args), fragment)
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
