"""A test that runs past a minute in a worker is named on standard error, once, while it runs.

This costs a minute: the notice comes at 60 seconds, and nothing shortens that."""

import re
import subprocess

from run_program import ProgramTestCase, normalise_time, program

# The test sleeps 63 seconds; the run ends soon after.
TIMEOUT_SECONDS = 150


class RunningLongTest(ProgramTestCase):
    def test_a_test_still_running_after_a_minute_is_named_once(self):
        completed = subprocess.run([program("minute_long_tests"), "--test-threads", "1"],
                                   env={}, stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=TIMEOUT_SECONDS)
        self.assertEqual(completed.returncode, 0, completed.stderr)
        # How long it has run when the harness looks: 60 seconds, or a little more on a
        # machine that wakes the harness late, and less than the test sleeps.
        line = re.fullmatch(rb"test sleeps_past_a_minute has been running for (\d+) seconds\n",
                            completed.stderr)
        self.assertIsNotNone(line, completed.stderr)
        self.assertIn(int(line.group(1)), range(60, 63))
        self.assertEqual(normalise_time(completed.stdout),
                         b"\nrunning 1 test\ntest sleeps_past_a_minute ... ok\n\ntest result: ok. "
                         b"1 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
                         b"finished in {t}s\n\n")
