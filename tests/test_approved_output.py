"""The reports of a test executable, compared whole with the approved files in approved/.

verdict_tests has one test for each verdict; each case below runs it on one thread (so that
every report comes out in one order) and compares its standard output, its standard error and
the log file, after normalising the elapsed times, with approved/{case}.out, .err and .log. A
stream with no approved file must be empty.

After an intended change of the output, HWSUITE_APPROVE=1 makes the test write the files
instead of comparing them (see README.md): review the difference with git before committing it.
"""

import os
import tempfile
import unittest

from run_program import GATE_ARGS, GATE_ENV, ProgramTestCase, normalise_time, program, run

APPROVED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "approved")

ONE_THREAD = ["--test-threads", "1"]
SHOW = ["--show-output"]
JSON = GATE_ARGS + ["--format", "json"]
JUNIT = GATE_ARGS + ["--format", "junit"]
LOG = "{log}"  # replaced by the path of a log file in a temporary folder

# (case, arguments, exit status)
CASES = [
    ("pretty", ONE_THREAD, 101),
    ("pretty-show-output", ONE_THREAD + SHOW, 101),
    ("pretty-log-file", ONE_THREAD + ["--logfile", LOG], 101),
    ("terse", ["-q"] + ONE_THREAD, 101),
    ("terse-show-output", ["-q"] + ONE_THREAD + SHOW, 101),
    ("json", JSON + ONE_THREAD, 101),
    ("json-show-output", JSON + ONE_THREAD + SHOW, 101),
    ("junit", JUNIT + ONE_THREAD, 101),
    ("junit-show-output", JUNIT + ONE_THREAD + SHOW, 101),
    ("pretty-passing", ONE_THREAD + SHOW + ["--exact", "passes", "passes_and_prints",
                                            "should_fail_and_does"], 0),
    ("pretty-list", ["--list"], 0),
    ("terse-list", ["--list", "-q"], 0),
    ("json-list", JSON + ["--list"], 0),
    ("junit-list", JUNIT + ["--list"], 0),
]


def approving():
    return bool(os.environ.get("HWSUITE_APPROVE"))


class ApprovedOutputTest(ProgramTestCase):
    def outputs(self, args):
        """The exit status, and each non-empty stream by its file extension."""
        with tempfile.TemporaryDirectory() as directory:
            log_path = os.path.join(directory, "log.txt")
            args = [log_path if arg == LOG else arg for arg in args]
            result = run(args, env=GATE_ENV, executable=program("verdict_tests"))
            streams = {"out": normalise_time(result.stdout), "err": result.stderr}
            if os.path.exists(log_path):
                with open(log_path, "rb") as log:
                    streams["log"] = log.read()
        return result.status, {kind: text for kind, text in streams.items() if text}

    def test_every_report_matches_its_approved_files(self):
        for case, args, status in CASES:
            with self.subTest(case=case):
                actual_status, streams = self.outputs(args)
                self.assertEqual(actual_status, status, streams.get("err"))
                for kind in ("out", "err", "log"):
                    path = os.path.join(APPROVED, "%s.%s" % (case, kind))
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
                                     % (kind, case, kind))
                    self.assertEqual(streams.get(kind, b""), approved)

    def test_no_approved_file_is_left_over(self):
        expected = {"%s.%s" % (case, kind) for case, _, _ in CASES for kind in ("out", "err", "log")}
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
