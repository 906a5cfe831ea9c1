"""The harness's environment variables: when each is read, and the fatal stops they cause.

Which values are malformed, and the wording of each stop, belong to the code that reads the
variables and are tested word for word beside it (src/cli/environment_settings_test.cpp and
src/cli/command_line_test.cpp). Here a stop is one line "fatal error: ..." with status 101, and
a fragment of it (the variable's name) tells which check fired.
"""

import os
import re
import tempfile
import unittest

from run_program import (GATE_ARGS, GATE_ENV, JSON_LISTING, JSON_RUN, JUNIT_RUN, LISTING,
                         LOGFILE_WARNING, RUN, ProgramTestCase, json_seeded_run, run, seeded_run)

NOT_UTF8 = b"\xff"


def with_gate(**variables):
    return dict(GATE_ENV, **variables)


class ThreadCountVariableTest(ProgramTestCase):

    def test_malformed_value_stops_a_run_before_any_output(self):
        for value in ("0", "abc", "\u0663"):
            with self.subTest(value=value):
                self.assert_fatal_stop(run([], env={"TEST_THREADS": value}),
                                       "TEST_THREADS is `%s`" % value)
        for args in (["-q"], GATE_ARGS + ["--format", "json"],
                     GATE_ARGS + ["--format", "junit"], ["--show-output", "filter"]):
            with self.subTest(args=args):
                self.assert_fatal_stop(run(args, env=with_gate(TEST_THREADS="0")),
                                       "TEST_THREADS")

    def test_malformed_value_stops_the_run_before_the_log_file_exists(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "log.txt")
            self.assert_fatal_stop(run(["--logfile", path], env={"TEST_THREADS": "0"}),
                                   "TEST_THREADS", stderr_before=LOGFILE_WARNING)
            self.assertFalse(os.path.exists(path))

    def test_valid_or_unset_value_runs(self):
        for value in ("1", "+4", "007", "18446744073709551615", NOT_UTF8):
            with self.subTest(value=value):
                self.assert_completes(run([], env={"TEST_THREADS": value}), RUN)

    def test_not_read_by_a_listing_or_with_a_given_thread_count(self):
        cases = [
            (["--list"], LISTING),
            (["--list", "-q"], b""),
            (GATE_ARGS + ["--list", "--format", "json"], JSON_LISTING),
            (["--test-threads", "4"], RUN),
            (GATE_ARGS + ["--test-threads", "1", "--format", "json"], JSON_RUN),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assert_completes(run(args, env=with_gate(TEST_THREADS="0")), expected)


class ShuffleVariablesTest(ProgramTestCase):

    def test_shuffle_variable(self):
        drawn = re.compile(rb"\nrunning 0 tests \(shuffle seed: \d+\)\n")
        cases = [
            # Without the gate neither variable is read.
            ([], {"TEST_SHUFFLE": "1"}, False),
            ([], {"TEST_SHUFFLE": "1", "UNSTABLE_OPTIONS_ALLOWED": "1"}, False),
            (GATE_ARGS, with_gate(TEST_SHUFFLE="0"), False),
            (GATE_ARGS, with_gate(TEST_SHUFFLE=NOT_UTF8), False),
            (GATE_ARGS, with_gate(), False),
            (GATE_ARGS, with_gate(TEST_SHUFFLE="1"), True),
            (GATE_ARGS, with_gate(TEST_SHUFFLE=""), True),
            (GATE_ARGS, with_gate(TEST_SHUFFLE="00"), True),
            (GATE_ARGS, with_gate(TEST_SHUFFLE=" 0"), True),
            (GATE_ARGS, with_gate(TEST_SHUFFLE="no"), True),
            (GATE_ARGS, with_gate(TEST_SHUFFLE="false"), True),
            # The flag wins over the variable.
            (GATE_ARGS + ["--shuffle"], with_gate(TEST_SHUFFLE="0"), True),
        ]
        for args, env, shuffled in cases:
            with self.subTest(args=args, env=env):
                result = run(args, env=env)
                if shuffled:
                    match = drawn.match(result.stdout)
                    self.assertIsNotNone(match, result.stdout)
                    seed = int(re.search(rb"seed: (\d+)", result.stdout).group(1))
                    self.assert_completes(result, seeded_run(seed))
                else:
                    self.assert_completes(result, RUN)

    def test_seed_variable(self):
        cases = [
            ([], {"TEST_SHUFFLE_SEED": "abc"}, RUN),
            ([], {"TEST_SHUFFLE_SEED": "5", "UNSTABLE_OPTIONS_ALLOWED": "1"}, RUN),
            (GATE_ARGS, with_gate(TEST_SHUFFLE_SEED=NOT_UTF8), RUN),
            (GATE_ARGS, with_gate(TEST_SHUFFLE_SEED="0"), seeded_run(0)),
            (GATE_ARGS, with_gate(TEST_SHUFFLE_SEED="0000"), seeded_run(0)),
            (GATE_ARGS, with_gate(TEST_SHUFFLE_SEED="+31"), seeded_run(31)),
            (GATE_ARGS, with_gate(TEST_SHUFFLE_SEED="3", TEST_SHUFFLE="0"), seeded_run(3)),
            (GATE_ARGS + ["--format", "json"], with_gate(TEST_SHUFFLE_SEED="8"),
             json_seeded_run(8)),
            (GATE_ARGS + ["--format", "junit"], with_gate(TEST_SHUFFLE_SEED="8"), JUNIT_RUN),
            # A given seed means the variable is not read at all.
            (GATE_ARGS + ["--shuffle-seed", "7"], with_gate(TEST_SHUFFLE_SEED="abc"),
             seeded_run(7)),
            (GATE_ARGS + ["--shuffle-seed", "7"], with_gate(TEST_SHUFFLE_SEED="9"),
             seeded_run(7)),
            (GATE_ARGS + ["--list"], with_gate(TEST_SHUFFLE_SEED="9"), LISTING),
        ]
        for args, env, expected in cases:
            with self.subTest(args=args, env=env):
                self.assert_completes(run(args, env=env), expected)

    def test_malformed_seed_variable_stops_while_parsing(self):
        for value in ("abc", ""):
            with self.subTest(value=value):
                self.assert_fatal_stop(run(GATE_ARGS, env=with_gate(TEST_SHUFFLE_SEED=value)),
                                       "TEST_SHUFFLE_SEED is `%s`" % value)
        # Read while parsing: a listing stops too, and so do command lines that later
        # checks would refuse; no log-file warning is written and no file created.
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "log.txt")
            for args in (["--list"], ["--color", "purple"], ["--ignored", "--include-ignored"],
                         ["--test-threads", "0"], ["--format", "xml"], ["--logfile", path]):
                with self.subTest(args=args):
                    self.assert_fatal_stop(
                        run(GATE_ARGS + args, env=with_gate(TEST_SHUFFLE_SEED="x")),
                        "TEST_SHUFFLE_SEED")
            self.assertFalse(os.path.exists(path))


class TimeVariablesTest(ProgramTestCase):

    VARIABLES = ("TEST_TIME_UNIT", "TEST_TIME_INTEGRATION", "TEST_TIME_DOCTEST")

    def test_each_variable_is_read_with_each_timing_flag(self):
        # One value per check: no comma, then a warn time above the critical time.
        for variable in self.VARIABLES:
            for flag in ("--report-time", "--ensure-time"):
                for value, fragment in (("100", variable), ("200,100", "critical")):
                    with self.subTest(variable=variable, flag=flag, value=value):
                        self.assert_fatal_stop(
                            run(GATE_ARGS + [flag], env=with_gate(**{variable: value})),
                            fragment)

    def test_valid_or_unset_values(self):
        for value in ("100,100", "+5,007", "0,0", "50,100",
                      "18446744073709551615,18446744073709551615", NOT_UTF8):
            for variable in self.VARIABLES:
                with self.subTest(variable=variable, value=value):
                    self.assert_completes(run(GATE_ARGS + ["--report-time", "--ensure-time"],
                                              env=with_gate(**{variable: value})), RUN)

    def test_variables_read_in_order(self):
        cases = [
            ({"TEST_TIME_UNIT": "1", "TEST_TIME_INTEGRATION": "2", "TEST_TIME_DOCTEST": "3"},
             "TEST_TIME_UNIT"),
            ({"TEST_TIME_INTEGRATION": "2", "TEST_TIME_DOCTEST": "3"}, "TEST_TIME_INTEGRATION"),
            ({"TEST_TIME_UNIT": "1,2", "TEST_TIME_INTEGRATION": "1,2", "TEST_TIME_DOCTEST": "3"},
             "TEST_TIME_DOCTEST"),
            # The time variables are read before the seed variable.
            ({"TEST_TIME_DOCTEST": "3", "TEST_SHUFFLE_SEED": "x"}, "TEST_TIME_DOCTEST"),
        ]
        for variables, fragment in cases:
            with self.subTest(variables=variables):
                self.assert_fatal_stop(
                    run(GATE_ARGS + ["--ensure-time"], env=with_gate(**variables)), fragment)

    def test_read_only_with_an_accepted_timing_flag(self):
        bad = {"TEST_TIME_UNIT": "100", "TEST_TIME_INTEGRATION": "x",
               "TEST_TIME_DOCTEST": "2,1"}
        for args, env, expected in [(GATE_ARGS, with_gate(**bad), RUN),
                                    (GATE_ARGS + ["--list"], with_gate(**bad), LISTING),
                                    ([], bad, RUN)]:
            with self.subTest(args=args, env=env):
                self.assert_completes(run(args, env=env), expected)
        # Refusals of the gate and of the gated flags come first: an error line, no fatal stop.
        refusals = [
            (["--report-time"], GATE_ENV, '"report-time"'),
            (["--fail-fast", "--ensure-time"], GATE_ENV, '"fail-fast"'),
            (["-Z", "unstable-options", "--report-time"], {}, "`Z`"),
            (["-Z", "other", "--report-time"], GATE_ENV, "`Z`"),
        ]
        for args, env, fragment in refusals:
            with self.subTest(args=args):
                self.assert_refused(run(args, env=dict(env, **bad)), fragment)

    def test_malformed_value_comes_before_later_checks(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "log.txt")
            for args in (["--shuffle-seed", "x"], ["--color", "purple"], ["--list"],
                         ["--ignored", "--include-ignored"], ["--logfile", path]):
                with self.subTest(args=args):
                    self.assert_fatal_stop(
                        run(GATE_ARGS + ["--report-time"] + args,
                            env=with_gate(TEST_TIME_UNIT="100")),
                        "TEST_TIME_UNIT")
            self.assertFalse(os.path.exists(path))


class FlagVariablesTest(ProgramTestCase):

    def test_nocapture_and_gate_variables_have_no_malformed_values(self):
        for name in ("TEST_NOCAPTURE", "UNSTABLE_OPTIONS_ALLOWED"):
            for value in ("", "0", "1", "no", NOT_UTF8):
                with self.subTest(name=name, value=value):
                    self.assert_completes(run([], env={name: value}), RUN)
                    self.assert_completes(run(["--nocapture"], env={name: value}), RUN)


if __name__ == "__main__":
    unittest.main()
