"""A fatal failure stops its test by a throw that meets nothing to destroy in the harness's
frames: the unwinder searches the frames once and never resumes, whichever check stopped the
test (the program counts the resumptions, a test that holds an object of its own is the
control). Each test runs alone in process, where the count is the program's."""

from run_program import GATE_ARGS, GATE_ENV, ProgramTestCase, program, run

# ASan keeps what a stopped test's frames held: no leak check at exit.
ENV = dict(GATE_ENV, ASAN_OPTIONS="detect_leaks=0")

RESUMPTIONS = {
    "comparison": 0,
    "comparison_with_context": 0,
    "condition": 0,
    "plain_condition": 0,
    "condition_with_context": 0,
    "near": 0,
    "fail": 0,
    "fail_with_context": 0,
    "matcher": 0,
    "no_throw": 0,
    "comparison_with_an_object_to_destroy": 1,
}


class FatalStopTest(ProgramTestCase):
    def test_each_stop_resumes_only_for_the_tests_own_objects(self):
        tests = run(GATE_ARGS + ["--list", "--format", "terse"], env=ENV,
                    executable=program("fatal_stop_tests"))
        self.assertEqual(sorted(RESUMPTIONS), sorted(
            line.split(": ")[0] for line in tests.stdout.decode().splitlines()
            if line.endswith(": test")))
        for name, expected in RESUMPTIONS.items():
            with self.subTest(name):
                result = run(GATE_ARGS + ["--force-run-in-process", "--exact", name], env=ENV,
                             executable=program("fatal_stop_tests"))
                self.assertIn(b"test result: FAILED. 0 passed; 1 failed;", result.stdout)
                self.assertEqual(result.stderr, b"resumptions: %d\n" % expected)
                self.assertEqual(result.status, 101)
