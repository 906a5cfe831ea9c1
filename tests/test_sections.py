"""Sections (tests/programs/section_tests.cpp): which paths run, one verdict per test, and each
failure's path, in every report format, in workers and in process.

The reports are compared whole with approved/sections/{case}.out (HWSUITE_APPROVE=1 rewrites
them, as for test_approved_output.py); a run in process must give the same bytes.
"""

import json
import os

from run_program import GATE_ARGS, GATE_ENV, ProgramTestCase, normalise_time, program, run
from test_approved_output import APPROVED, approve, approving

ONE_THREAD = ["--test-threads", "1"]
IN_PROCESS = GATE_ARGS + ["--force-run-in-process"]


def in_process(args):
    """`args` with the run in process asked for, the gate opened once."""
    return args + (IN_PROCESS[-1:] if GATE_ARGS[0] in args else IN_PROCESS)
JSON = GATE_ARGS + ["--format", "json"]
JUNIT = GATE_ARGS + ["--format", "junit"]

CASES = [
    ("pretty", ONE_THREAD),
    ("pretty-show-output", ONE_THREAD + ["--show-output"]),
    ("terse", ["-q"] + ONE_THREAD),
    ("json", JSON + ONE_THREAD),
    ("junit", JUNIT + ONE_THREAD),
]

# What Catch2 2.13 does with the same body (three nested levels, a REQUIRE that fails in the
# first leaf), written down from a run of it: four runs, each entered afresh from the top, the
# failing one ended at its failure (before its line feed), and one failure whose sections are outer / middle / inner.
CATCH2_RUNS = ("run: outer middle inner"
               "run: outer middle inner passes end\n"
               "run: outer other middle end\n"
               "run: second outer end\n")
CATCH2_FAILED_PATHS = ['"outer" / "middle" / "inner"']


def sections(args):
    return run(args, env=GATE_ENV, executable=program("section_tests"))


def compare_with_approved(test, name, result, status, may_approve):
    output = normalise_time(result.stdout)
    test.assertEqual((result.status, result.stderr), (status, b""), output)
    path = os.path.join(APPROVED, name + ".out")
    if approving() and may_approve:
        approve(path, output)
        return
    with open(path, "rb") as file:
        test.assertEqual(output.decode(), file.read().decode(), name)


def approved_cases(test, program_name, run_program, cases):
    for case, args in cases:
        # The run in workers is approved; the run in process must match it.
        for where, arguments in (("workers", args), ("in process", in_process(args))):
            with test.subTest(case=case, where=where):
                result = run_program(arguments)
                compare_with_approved(test, os.path.join(program_name, case), result, 101,
                                      may_approve=arguments is args)


def no_file_is_left_over(test, program_name, cases):
    folder = os.path.join(APPROVED, program_name)
    test.assertEqual(sorted(os.listdir(folder)), sorted(case + ".out" for case, _ in cases))


def json_events(result):
    return [json.loads(line) for line in result.stdout.decode().splitlines()]


class SectionReportsTest(ProgramTestCase):
    def test_every_report_matches_its_approved_file_in_workers_and_in_process(self):
        approved_cases(self, "sections", sections, CASES)
        no_file_is_left_over(self, "sections", CASES)


class Catch2PathsTest(ProgramTestCase):
    def test_nested_sections_run_and_fail_as_catch2_runs_them(self):
        args = JSON + ["--exact", "sections::nested"]
        for where, arguments in (("workers", args), ("in process", in_process(args))):
            with self.subTest(where=where):
                events = [event for event in json_events(sections(arguments))
                          if event.get("type") == "test" and event.get("event") != "started"]
                self.assertEqual([(e["name"], e["event"]) for e in events],
                                 [("sections::nested", "failed")])
                self.assertEqual(events[0]["stdout"], CATCH2_RUNS)
                paths = [line[len("  in section "):] for line in events[0]["message"].splitlines()
                         if line.startswith("  in section ")]
                self.assertEqual(paths, CATCH2_FAILED_PATHS)
