"""Standard output that fails (reader gone, device full) or is closed, and closed stderr."""

import errno
import os
import shutil
import tempfile
import unittest

from run_program import (GATE_ARGS, GATE_ENV, LISTING, LOGFILE_WARNING, RUN, ProgramTestCase,
                         binary, fatal_line, io_error_line, run)

# Each sequence, and whether it writes anything at all on standard output.
SEQUENCES = [
    ([], True),
    (["-q"], True),
    (["--show-output"], True),
    (GATE_ARGS + ["--shuffle-seed", "3"], True),
    # The JSON run fails at its first line.
    (GATE_ARGS + ["--format", "json"], True),
    # The JUnit run writes its whole document at the final line feed.
    (GATE_ARGS + ["--format", "junit"], True),
    (["--list"], True),
    (GATE_ARGS + ["--list", "--format", "json"], True),
    (GATE_ARGS + ["--list", "--format", "junit"], True),
    # The terse listing writes nothing, so nothing can fail.
    (["--list", "-q"], False),
]

FAILING_OUTPUTS = [
    ("broken", errno.EPIPE, "BrokenPipe"),
    ("full", errno.ENOSPC, "StorageFull"),
]


class FailingOutputTest(ProgramTestCase):

    def test_failed_write_ends_with_the_io_error_line(self):
        for mode, code, kind in FAILING_OUTPUTS:
            for args, writes in SEQUENCES:
                with self.subTest(stdout=mode, args=args):
                    # The status shows the broken-pipe signal did not end the process.
                    result = run(args, env=GATE_ENV, stdout=mode)
                    if writes:
                        self.assertEqual((result.stderr, result.status),
                                         (io_error_line(code, kind), 101))
                    else:
                        self.assertEqual((result.stderr, result.status), (b"", 0))

    def test_error_line_follows_the_log_file_warning(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "log.txt")
            for mode, code, kind in FAILING_OUTPUTS:
                for args in ([], ["--list"]):
                    with self.subTest(stdout=mode, args=args):
                        result = run(args + ["--logfile", path], stdout=mode)
                        self.assertEqual((result.stderr, result.status),
                                         (LOGFILE_WARNING + io_error_line(code, kind), 101))
                        self.assertEqual(os.path.getsize(path), 0)
                        os.unlink(path)


class ClosedStreamTest(ProgramTestCase):

    def test_closed_stdout_swallows_reports(self):
        for args, _ in SEQUENCES:
            with self.subTest(args=args):
                result = run(args, env=GATE_ENV, stdout="closed")
                self.assertEqual((result.stderr, result.status), (b"", 0))

    def test_log_file_never_takes_the_place_of_a_closed_stream(self):
        # Were a closed stream left closed, the log file would get its descriptor and
        # receive the report (stdout) or the error line (stderr).
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "log.txt")
            cases = [
                ([], "closed", "pipe", LOGFILE_WARNING, 0),
                (["--list"], "closed", "pipe", LOGFILE_WARNING, 0),
                (GATE_ARGS + ["--format", "junit"], "closed", "pipe", LOGFILE_WARNING, 0),
                ([], "pipe", "closed", b"", 0),
                ([], "broken", "closed", b"", 101),
                (["--list"], "broken", "closed", b"", 101),
            ]
            for args, stdout, stderr, expected_stderr, status in cases:
                with self.subTest(args=args, stdout=stdout, stderr=stderr):
                    result = run(args + ["--logfile", path], env=GATE_ENV, stdout=stdout,
                                 stderr=stderr)
                    self.assertEqual((result.stderr, result.status), (expected_stderr, status))
                    if stdout == "pipe":
                        self.assert_completes(result, RUN)
                    self.assertEqual(os.path.getsize(path), 0)
                    os.unlink(path)

    @unittest.skipUnless(os.geteuid() == 0, "confining the program to a directory needs root")
    def test_stops_when_the_null_device_cannot_replace_a_closed_stream(self):
        # In a root directory without /dev the null device cannot be opened. Only a statically
        # linked program runs there.
        with tempfile.TemporaryDirectory() as root:
            shutil.copy(binary(), os.path.join(root, "hwsuite"))
            log = os.path.join(root, "log.txt")
            try:
                result = run(["--logfile", "/log.txt"], root=root, executable="/hwsuite")
            except FileNotFoundError:
                self.skipTest("the program is not statically linked")
            self.assert_completes(result, RUN, stderr=LOGFILE_WARNING)
            os.unlink(log)
            for args in ([], ["--list"]):
                with self.subTest(args=args):
                    result = run(args + ["--logfile", "/log.txt"], stdout="closed", root=root,
                                 executable="/hwsuite")
                    # Stopped before the log file could take descriptor 1.
                    self.assert_fatal(result, "cannot open /dev/null in place of closed "
                                      "standard stream 1: %s (os error %d)"
                                      % (os.strerror(errno.ENOENT), errno.ENOENT))
                    self.assertFalse(os.path.exists(log))

    def test_failed_warning_is_ignored(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "log.txt")
            for args, expected in (([], RUN), (["--list"], LISTING)):
                with self.subTest(args=args):
                    self.assert_completes(run(args + ["--logfile", path], stderr="broken"),
                                          expected)
                    self.assertEqual(os.path.getsize(path), 0)

    def test_closed_stderr_keeps_the_exit_status(self):
        for args, status in (([], 0), (["--bogus"], 101), ([b"\xff"], 101)):
            with self.subTest(args=args):
                self.assertEqual(run(args, stderr="closed").status, status)


if __name__ == "__main__":
    unittest.main()
