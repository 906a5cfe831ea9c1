"""The reports of the test executables, compared whole with the approved files in approved/.

verdict_tests has one test for each verdict; every_feature_tests uses every marker and check
the README documents. Each case below runs one of them on one thread (so that every report
comes out in one order) and compares its standard output, its standard error, the log file and
the JUnit file a build system asks for, after normalising what differs from run to run (elapsed
times, benchmark figures, drawn shuffle seeds), with approved/{case}.out, .err, .log and .xml.
A stream with no approved file must be empty.

After an intended change of the output, HWSUITE_APPROVE=1 makes the test write the files
instead of comparing them (see README.md): review the difference with git before committing it.
"""

import os
import re
import tempfile
import unittest

from run_program import GATE_ARGS, GATE_ENV, ProgramTestCase, normalise_time, program, run

APPROVED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "approved")

ONE_THREAD = ["--test-threads", "1"]
SHOW = ["--show-output"]
JSON = GATE_ARGS + ["--format", "json"]
JUNIT = GATE_ARGS + ["--format", "junit"]
# Replaced, in arguments and variables, by the path of a file in a temporary folder, which is
# then compared as the stream of the same name.
LOG = "{log}"
XML = "{xml}"

FORMATS = {"pretty": [], "terse": ["-q"], "json": ["--format", "json"],
           "junit": ["--format", "junit"]}

# The variables of every_feature_tests that make one of its tests act (see the program).
HANG = {"EVERY_FEATURE_HANG": "1"}
INTERRUPT = {"EVERY_FEATURE_INTERRUPT": "1"}
# Limits for --ensure-time: far above what any other test takes, even in a slow build.
TIME_LIMITS = {"TEST_TIME_UNIT": "2000,3000"}
# One shard of two, with the JUnit document a build system asks for.
SHARD = {"TEST_TOTAL_SHARDS": "2", "TEST_SHARD_INDEX": "1", "XML_OUTPUT_FILE": XML}


class Case:
    """One run: `name` names its approved files; `args` come after the program name; `env` is
    added to the gate's variables; `status` is the exit status expected."""

    def __init__(self, name, args, status, program="verdict_tests", env=None):
        self.name, self.args, self.status = name, args, status
        self.program, self.env = program, dict(GATE_ENV, **(env or {}))


def every_format(name, args, status, program="every_feature_tests", env=None, formats=FORMATS):
    """The case `name` in each format, named "{format}-{name}"; the gate is opened for the
    unstable formats when `args` do not open it."""
    cases = []
    for form in formats:
        gate = GATE_ARGS if form in ("json", "junit") and GATE_ARGS[0] not in args else []
        cases.append(Case("%s-%s" % (form, name), gate + FORMATS[form] + args, status, program,
                          env))
    return cases


def features(name, args, status, env=None):
    return Case(name, args, status, "every_feature_tests", env)


CASES = [
    Case("pretty", ONE_THREAD, 101),
    Case("pretty-show-output", ONE_THREAD + SHOW, 101),
    Case("pretty-log-file", ONE_THREAD + ["--logfile", LOG], 101),
    Case("terse", ["-q"] + ONE_THREAD, 101),
    Case("terse-show-output", ["-q"] + ONE_THREAD + SHOW, 101),
    Case("json", JSON + ONE_THREAD, 101),
    Case("json-show-output", JSON + ONE_THREAD + SHOW, 101),
    Case("junit", JUNIT + ONE_THREAD, 101),
    Case("junit-show-output", JUNIT + ONE_THREAD + SHOW, 101),
    Case("pretty-passing", ONE_THREAD + SHOW + ["--exact", "passes", "passes_and_prints",
                                                "should_fail_and_does"], 0),
    Case("pretty-list", ["--list"], 0),
    Case("terse-list", ["--list", "-q"], 0),
    Case("json-list", JSON + ["--list"], 0),
    Case("junit-list", JUNIT + ["--list"], 0),
    # every_feature_tests: every report of a program that uses every marker and check.
    *every_format("features", ONE_THREAD, 101),
    *every_format("features-show-output", ONE_THREAD + SHOW, 101),
    *every_format("features-report-time", ONE_THREAD + GATE_ARGS + ["--report-time"], 101),
    # One test runs past the critical limit and is stopped there; the others pass their limits.
    *every_format("features-ensure-time", ONE_THREAD + GATE_ARGS + ["--ensure-time"], 101,
                  env=dict(HANG, **TIME_LIMITS)),
    # A test sends SIGTERM to the harness: the tests before it in name order are reported, it
    # is reported as interrupted, nothing after it starts, and the report is complete.
    *every_format("features-interrupted", ONE_THREAD, 101, env=INTERRUPT),
    # The benchmark measured, its figures normalised.
    *every_format("features-bench", ["--bench"], 0),
    *every_format("features-list", ["--list"], 0),
    *every_format("features-list-ignored", ["--list", "--ignored"], 0,
                  formats=["pretty", "json"]),
    features("pretty-features-ignored", ONE_THREAD + ["--ignored"], 0),
    features("pretty-features-include-ignored",
             ONE_THREAD + ["--include-ignored", "verdicts::"], 101),
    features("pretty-features-filtered",
             ONE_THREAD + ["radio::", "codec::ports::parses::", "--skip", "fails"], 101),
    features("pretty-features-exact",
             ONE_THREAD + ["--exact", "codec::ports::parses_digits::10", "run::hangs_when_asked",
                           "codec::ports::parses"], 0),
    features("pretty-features-in-process", GATE_ARGS + ["--force-run-in-process"], 101),
    features("pretty-features-fail-fast", ONE_THREAD + GATE_ARGS + ["--fail-fast"], 101),
    features("pretty-features-exclude-should-panic",
             ONE_THREAD + GATE_ARGS + ["--exclude-should-panic", "verdicts::"], 0),
    # The order a given seed gives, and a drawn seed over one test so that the order cannot
    # differ.
    *every_format("features-shuffle-seed", ONE_THREAD + GATE_ARGS + ["--shuffle-seed", "7"], 101,
                  formats=["pretty", "json"]),
    features("pretty-features-shuffle",
             GATE_ARGS + ["--shuffle", "--exact", "passes_outside_any_suite"], 0),
    features("json-features-shuffle",
             JSON + ["--shuffle", "--exact", "passes_outside_any_suite"], 0),
    # A doctest suite moved by renaming its macros (see test_ported_checks.py).
    Case("pretty-ported", ONE_THREAD, 101, "ported_checks"),
    Case("json-ported", JSON + ONE_THREAD, 101, "ported_checks"),
    Case("pretty-ported-in-process", GATE_ARGS + ["--force-run-in-process"], 101,
         "ported_checks"),
    # The shard's JUnit document beside the chosen format on standard output.
    features("pretty-features-shard", ONE_THREAD, 101, env=SHARD),
    features("json-features-shard", JSON + ONE_THREAD + ["--report-time"], 101, env=SHARD),
]

STREAMS = ("out", "err", "log", "xml")

# What differs from run to run, beside the elapsed time of the whole run: a test's time in
# the pretty report and in JUnit, a benchmark's figures, a drawn shuffle seed.
_VARYING = [
    (re.compile(rb"(?<= <)\d+\.\d{3}(?=s>)"), b"{t}"),
    (re.compile(rb'(?<= time=")\d+\.\d+(?=")'), b"{t}"),
    (re.compile(rb"(?<=bench: )\s*[\d,.]+ ns/iter \(\+/- [\d,.]+\)"), b"{n} ns/iter (+/- {n})"),
    (re.compile(rb'(?<="median": )\d+(?:\.\d+)?(?=, "deviation": )'), b"{n}"),
    (re.compile(rb'(?<="deviation": )\d+(?:\.\d+)?'), b"{n}"),
    (re.compile(rb"(?<=\(shuffle seed: )\d+(?=\))"), b"{seed}"),
    (re.compile(rb'(?<="shuffle_seed": )\d+'), b"{seed}"),
]


def normalise(output):
    output = normalise_time(output)
    for pattern, replacement in _VARYING:
        output = pattern.sub(replacement, output)
    return output


def approving():
    return bool(os.environ.get("HWSUITE_APPROVE"))


class ApprovedOutputTest(ProgramTestCase):
    def outputs(self, case):
        """The exit status, and each non-empty stream by its file extension."""
        with tempfile.TemporaryDirectory() as directory:
            paths = {LOG: os.path.join(directory, "log.txt"),
                     XML: os.path.join(directory, "test.xml")}
            args = [paths.get(arg, arg) for arg in case.args]
            env = {name: paths.get(value, value) for name, value in case.env.items()}
            result = run(args, env=env, executable=program(case.program))
            streams = {"out": result.stdout, "err": result.stderr}
            for kind, placeholder in (("log", LOG), ("xml", XML)):
                if os.path.exists(paths[placeholder]):
                    with open(paths[placeholder], "rb") as file:
                        streams[kind] = file.read()
        return result.status, {kind: normalise(text) for kind, text in streams.items() if text}

    def test_every_report_matches_its_approved_files(self):
        for case in CASES:
            with self.subTest(case=case.name):
                actual_status, streams = self.outputs(case)
                self.assertEqual(actual_status, case.status, streams.get("err"))
                for kind in STREAMS:
                    path = os.path.join(APPROVED, "%s.%s" % (case.name, kind))
                    if approving():
                        approve(path, streams.get(kind))
                        continue
                    approved = b""
                    if os.path.exists(path):
                        with open(path, "rb") as file:
                            approved = file.read()
                    self.assertEqual(streams.get(kind, b"").decode("utf-8", "replace"),
                                     approved.decode("utf-8", "replace"),
                                     "%s differs from approved/%s.%s; if the change is intended, "
                                     "run again with HWSUITE_APPROVE=1 and review the difference"
                                     % (kind, case.name, kind))
                    self.assertEqual(streams.get(kind, b""), approved)

    def test_each_case_has_its_own_name(self):
        names = [case.name for case in CASES]
        self.assertEqual(len(names), len(set(names)), names)

    def test_no_approved_file_is_left_over(self):
        expected = {"%s.%s" % (case.name, kind) for case in CASES for kind in STREAMS}
        for name in sorted(os.listdir(APPROVED)):
            if os.path.isdir(os.path.join(APPROVED, name)):
                continue  # another program's approved reports, checked by its own test
            with self.subTest(file=name):
                self.assertIn(name, expected, "no case writes this file; remove it")


def approve(path, text):
    """Writes `text` to `path`, or removes the file when there is nothing to approve."""
    if text is None:
        if os.path.exists(path):
            os.remove(path)
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(text)


if __name__ == "__main__":
    unittest.main()
