"""Runs and listings of the empty suite in every format: exact bytes, no stderr, status 0."""

import re
import time
import unittest

from run_program import (GATE_ARGS, GATE_ENV, JSON_LISTING, JSON_RUN, JUNIT_RUN, LISTING, RUN,
                         RUN_SHOW_OUTPUT, ProgramTestCase, json_seeded_run, run, seeded_run)

MAX_SEED = 18446744073709551615


class RunTest(ProgramTestCase):

    def check_cases(self, cases):
        for args, env, expected in cases:
            with self.subTest(args=args, env=env):
                self.assert_completes(run(args, env=env), expected)

    def test_options_that_only_select_tests_leave_the_run_report_unchanged(self):
        self.check_cases([
            ([], None, RUN),
            # The quiet writer prints the same bytes for a run.
            (["-q"], None, RUN),
            (["--quiet"], None, RUN),
            (["--format", "pretty"], None, RUN),
            (["--format=terse"], None, RUN),
            (["-q", "--format", "pretty"], None, RUN),
            # Name filters, including the empty one, a lone "-" and options after "--".
            (["foo"], None, RUN),
            (["foo", "bar", "--exact"], None, RUN),
            (["", "-"], None, RUN),
            (["--"], None, RUN),
            (["--", "--list", "-h", "--bogus"], None, RUN),
            (["--skip", "a", "--skip", "b", "c"], None, RUN),
            (["--include-ignored"], None, RUN),
            (["--ignored"], None, RUN),
            (["--test"], None, RUN),
            (["--bench"], None, RUN),
            (["--test", "--bench"], None, RUN),
            (["--no-capture"], None, RUN),
            (["--nocapture"], None, RUN),
            (["--nocapture", "--no-capture"], None, RUN),
            # No terminal is named, so even forced colour writes no sequence.
            (["--color", "always"], None, RUN),
            (["--color=never"], None, RUN),
            (["--color", "auto"], None, RUN),
            (["--test-threads", "1"], None, RUN),
            (["--test-threads=+3"], None, RUN),
            (["--test-threads", "18446744073709551615"], None, RUN),
            # A one-character long name is the short option.
            (["--q"], None, RUN),
            (["-q", "--show-output"], None, RUN_SHOW_OUTPUT),
            (["--show-output"], None, RUN_SHOW_OUTPUT),
        ])

    def test_gate_opens_in_every_form(self):
        cases = []
        for gate in (["-Z", "unstable-options"], ["-Zunstable-options"],
                     ["--Z", "unstable-options"], ["--Z=unstable-options"],
                     ["-qZunstable-options"]):
            for allowed in ("1", "", "0", "no"):
                cases.append((gate + ["--format", "json"], {"UNSTABLE_OPTIONS_ALLOWED": allowed},
                              JSON_RUN))
        self.check_cases(cases)

    def test_gated_options_accepted_past_the_gate(self):
        self.check_cases([
            (GATE_ARGS, GATE_ENV, RUN),
            (GATE_ARGS + ["--force-run-in-process"], GATE_ENV, RUN),
            (GATE_ARGS + ["--exclude-should-panic"], GATE_ENV, RUN),
            (GATE_ARGS + ["--fail-fast"], GATE_ENV, RUN),
            (GATE_ARGS + ["--report-time"], GATE_ENV, RUN),
            (GATE_ARGS + ["--ensure-time", "-q"], GATE_ENV, RUN),
            (GATE_ARGS + ["--report-time", "--ensure-time"], GATE_ENV, RUN),
            (GATE_ARGS + ["--format", "json"], GATE_ENV, JSON_RUN),
            # A given format wins over the quiet option.
            (GATE_ARGS + ["-q", "--format", "json"], GATE_ENV, JSON_RUN),
            (GATE_ARGS + ["--format", "json", "--show-output", "x"], GATE_ENV, JSON_RUN),
            (GATE_ARGS + ["--format", "junit"], GATE_ENV, JUNIT_RUN),
            (GATE_ARGS + ["--format", "junit", "--show-output", "--skip", "x"], GATE_ENV,
             JUNIT_RUN),
        ])

    def test_given_shuffle_seed_is_reported_at_run_start(self):
        def seed_args(seed):
            return GATE_ARGS + ["--shuffle-seed", seed]

        self.check_cases([
            (seed_args("0"), GATE_ENV, seeded_run(0)),
            (seed_args("42"), GATE_ENV, seeded_run(42)),
            (seed_args("+007"), GATE_ENV, seeded_run(7)),
            (seed_args(str(MAX_SEED)), GATE_ENV, seeded_run(MAX_SEED)),
            (seed_args("5") + ["-q"], GATE_ENV, seeded_run(5)),
            (seed_args("5") + ["--shuffle"], GATE_ENV, seeded_run(5)),
            (seed_args("0") + ["--format", "json"], GATE_ENV, json_seeded_run(0)),
            (seed_args(str(MAX_SEED)) + ["--format", "json"], GATE_ENV,
             json_seeded_run(MAX_SEED)),
            (seed_args("9") + ["--format", "junit"], GATE_ENV, JUNIT_RUN),
            (GATE_ARGS, dict(GATE_ENV, TEST_SHUFFLE_SEED="0"), seeded_run(0)),
            (GATE_ARGS, dict(GATE_ENV, TEST_SHUFFLE_SEED=str(MAX_SEED)), seeded_run(MAX_SEED)),
            (GATE_ARGS + ["--format", "json"], dict(GATE_ENV, TEST_SHUFFLE_SEED="+12"),
             json_seeded_run(12)),
        ])

    def test_shuffle_without_seed_reports_a_seed_from_the_wall_clock(self):
        pretty = rb"\nrunning 0 tests \(shuffle seed: (\d+)\)\n"
        json = rb'{ "type": "suite", "event": "started", "test_count": 0, "shuffle_seed": (\d+) }\n'
        cases = [
            (GATE_ARGS + ["--shuffle"], GATE_ENV, pretty, seeded_run),
            (GATE_ARGS + ["--shuffle", "-q"], GATE_ENV, pretty, seeded_run),
            (GATE_ARGS, dict(GATE_ENV, TEST_SHUFFLE="1"), pretty, seeded_run),
            (GATE_ARGS + ["--shuffle", "--format", "json"], GATE_ENV, json, json_seeded_run),
        ]
        for args, env, pattern, expected_output in cases:
            with self.subTest(args=args, env=env):
                before = time.time_ns() % 2**64
                result = run(args, env=env)
                after = time.time_ns() % 2**64
                self.assertEqual((result.stderr, result.status), (b"", 0))
                match = re.match(pattern, result.stdout)
                self.assertIsNotNone(match, result.stdout)
                seed = int(match.group(1))
                self.assertEqual(match.group(1), b"%d" % seed, "no leading zeros")
                # Nanoseconds since the epoch, read while the program ran.
                self.assertLessEqual(before, seed)
                self.assertLessEqual(seed, after)
                self.assert_completes(result, expected_output(seed))

    def test_elapsed_time_has_two_decimals_in_seconds(self):
        for args in ([], ["-q"], ["--show-output"]):
            with self.subTest(args=args):
                result = run(args)
                match = re.search(rb"; finished in (\d+)\.(\d\d)s\n\n\Z", result.stdout)
                self.assertIsNotNone(match, result.stdout)
                self.assertEqual(match.group(1), b"0", "an empty run takes under a second")

    def test_output_to_a_regular_file_is_the_same(self):
        for args, env, expected in [([], None, RUN),
                                    (GATE_ARGS + ["--format", "junit"], GATE_ENV, JUNIT_RUN),
                                    (GATE_ARGS + ["--format", "json", "--list"], GATE_ENV,
                                     JSON_LISTING)]:
            with self.subTest(args=args):
                self.assert_completes(run(args, env=env, stdout="file"), expected)


class ListingTest(ProgramTestCase):

    def test_listing_in_every_format(self):
        cases = [
            (["--list"], None, LISTING),
            (["--list", "--format", "pretty"], None, LISTING),
            # The terse listing prints nothing at all, not even a line feed.
            (["--list", "-q"], None, b""),
            (["--list", "--format=terse"], None, b""),
            (["-q", "--list", "--format", "pretty"], None, LISTING),
            (GATE_ARGS + ["--list", "--format", "json"], GATE_ENV, JSON_LISTING),
            (GATE_ARGS + ["--list", "--format", "json", "-q"], GATE_ENV, JSON_LISTING),
            # A JUnit listing is the pretty listing.
            (GATE_ARGS + ["--list", "--format", "junit"], GATE_ENV, LISTING),
        ]
        for args, env, expected in cases:
            with self.subTest(args=args):
                self.assert_completes(run(args, env=env), expected)

    def test_run_options_change_nothing_in_a_listing(self):
        cases = [
            ["--list", "foo", "--skip", "x", "--exact"],
            ["--list", "--ignored"],
            ["--list", "--include-ignored", "--bench", "--test"],
            ["--list", "--show-output", "--nocapture", "--color", "always"],
            ["--list", "--test-threads", "3"],
            GATE_ARGS + ["--list", "--shuffle"],
            GATE_ARGS + ["--list", "--shuffle-seed", "5", "--report-time", "--fail-fast"],
        ]
        for args in cases:
            with self.subTest(args=args):
                self.assert_completes(run(args, env=GATE_ENV), LISTING)


if __name__ == "__main__":
    unittest.main()
