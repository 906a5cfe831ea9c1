"""Output written through the C++ standard streams after std::ios::sync_with_stdio(false) is
captured with the test that wrote it, in workers and in process."""

import json

from run_program import GATE_ARGS, GATE_ENV, ProgramTestCase, program, run

ARGS = GATE_ARGS + ["--format", "json", "--show-output"]

# Each test's verdict and captured output.
EXPECTED = {
    "a_writes_through_every_stream":
        ("ok", "to cout, to clog, to cerr, to cout again\nto wcout\n"),
    "b_writes_without_a_line_feed_then_fails": ("failed", "no line feed nor here"),
    "c_writes_nothing": ("ok", None),
    "d_writes_a_partial_line_then_aborts": ("failed", "partial"),
}


def outputs(stdout):
    """Each test's result event and what it wrote, by name."""
    found = {}
    for line in stdout.decode("utf-8").splitlines():
        event = json.loads(line)
        if event["type"] == "test" and event["event"] != "started":
            found[event["name"]] = (event["event"], event.get("stdout"))
    return found


class UnsynchronisedStreamsTest(ProgramTestCase):
    def test_each_test_keeps_what_it_wrote_in_workers(self):
        for threads in ("1", "2"):
            with self.subTest(threads=threads):
                result = run(ARGS + ["--test-threads", threads], env=GATE_ENV,
                             executable=program("unsynchronised_stream_tests"))
                self.assertEqual((result.status, result.stderr), (101, b""))
                self.assertEqual(outputs(result.stdout), EXPECTED)

    def test_each_test_keeps_what_it_wrote_in_process(self):
        # In process, the test that aborts would end the run.
        result = run(ARGS + ["--force-run-in-process", "--skip", "d_writes_a_partial_line_then_aborts"], env=GATE_ENV,
                     executable=program("unsynchronised_stream_tests"))
        self.assertEqual((result.status, result.stderr), (101, b""))
        self.assertEqual(outputs(result.stdout),
                         {name: value for name, value in EXPECTED.items()
                          if not name.startswith("d_")})
