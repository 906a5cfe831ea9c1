"""A worker buffers its standard output, yet each test's capture holds all it wrote, in the
order written, however it wrote (C stdio, the C++ streams, the descriptors, a forked child)
and however it ended (a failure, abort, a signal, exit, quick_exit, _exit, _Exit, its time
limit)."""

import json

from run_program import GATE_ARGS, GATE_ENV, ProgramTestCase, program, run

ARGS = GATE_ARGS + ["--format", "json"]

EVERY_ROUTE = "1 printf\n2 stderr\n3 fd 1\n4 cout\n5 cerr\n6 fd 2\n7 clog\n8 partial"
EXITED = "the test ended its process with exit status 3"

# Each test of the default run: how it ended (its failure message, or its end when the message
# carries its location) and what its capture holds.
EXPECTED = {
    "ends_by_failing": (": failed", EVERY_ROUTE),
    "ends_by_abort": ("the test's process was killed by signal 6 (Aborted)", EVERY_ROUTE),
    "ends_by_a_signal":
        ("the test's process was killed by signal 10 (User defined signal 1)", EVERY_ROUTE),
    "ends_by_exit": (EXITED, EVERY_ROUTE),
    "ends_by_quick_exit": (EXITED, EVERY_ROUTE),
    "ends_by_underscore_exit": (EXITED, EVERY_ROUTE),
    "ends_by_underscore_capital_exit": (EXITED, EVERY_ROUTE),
    "forks_a_child_that_prints":
        (": shown", "parent before, child, child's stderr, parent after"),
    "redirects_standard_error": (": shown", "before, after"),
    "z2_prints_after_descriptors_were_moved": (": shown", "captured, and its error too"),
    "z4_writes_to_standard_error_after_it_was_closed": (": shown", "to a new stream, and cerr"),
    "y2_prints_after_much_was_printed": (": shown", "its own only"),
    "y4_empties_its_output_then_prints": (": shown", "kept"),
    "prints_much_then_aborts":
        ("the test's process was killed by signal 6 (Aborted)",
         "".join("%03d %s\n" % (line, "x" * 995) for line in range(200)) + "end"),
}


def results(stdout):
    """Each test's failure message and captured output, by name."""
    found = {}
    for line in stdout.decode("utf-8").splitlines():
        event = json.loads(line)
        if event["type"] == "test" and event["event"] not in ("started", "ignored"):
            found[event["name"]] = (event["event"], event.get("message"), event.get("stdout"))
    return found


class BufferedOutputTest(ProgramTestCase):
    def test_every_test_keeps_what_it_wrote_in_order(self):
        for threads in ("1", "2"):
            with self.subTest(threads=threads):
                result = run(ARGS + ["--test-threads", threads], env=GATE_ENV,
                             executable=program("buffered_output_tests"))
                self.assertEqual((result.status, result.stderr), (101, b""))
                found = results(result.stdout)
                passing = ["z1_leaves_its_descriptors_elsewhere", "z3_closes_standard_error",
                           "y1_prints_much_and_passes", "y3_prints_and_passes"]
                self.assertEqual(sorted(found), sorted([*EXPECTED, *passing]))
                for name in passing:
                    self.assertEqual(found[name], ("ok", None, None), name)
                for name, (message, output) in EXPECTED.items():
                    event, actual_message, actual_output = found[name]
                    self.assertEqual(event, "failed", name)
                    self.assertTrue(actual_message.endswith(message), (name, actual_message))
                    self.assertEqual(actual_output, output, name)

    def test_in_process_each_test_keeps_its_own_output_alone(self):
        names = ["y1_prints_much_and_passes", "y2_prints_after_much_was_printed",
                 "y3_prints_and_passes", "y4_empties_its_output_then_prints"]
        result = run(ARGS + ["--force-run-in-process", "--exact", *names], env=GATE_ENV,
                     executable=program("buffered_output_tests"))
        self.assertEqual((result.status, result.stderr), (101, b""))
        self.assertEqual({name: (event, output) for name, (event, _, output)
                          in results(result.stdout).items()},
                         {names[0]: ("ok", None), names[1]: ("failed", "its own only"),
                          names[2]: ("ok", None), names[3]: ("failed", "kept")})

    def test_a_test_stopped_at_its_limit_keeps_its_partial_line(self):
        result = run(ARGS + ["--test-threads", "1", "--include-ignored", "--exact",
                             "hangs_after_a_partial_line"],
                     env=dict(GATE_ENV, HWSUITE_TEST_TIMEOUT="1"),
                     executable=program("buffered_output_tests"))
        self.assertEqual((result.status, result.stderr), (101, b""))
        self.assertEqual(results(result.stdout), {"hangs_after_a_partial_line": (
            "failed", "the test was stopped at the time-out of 1 s (HWSUITE_TEST_TIMEOUT)",
            "before the hang, no line feed")})
