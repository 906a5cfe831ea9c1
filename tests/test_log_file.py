"""The log file: created or truncated and left empty, with the deprecation warning."""

import errno
import os
import stat
import tempfile
import unittest

from run_program import (GATE_ARGS, GATE_ENV, JSON_LISTING, JSON_RUN, JUNIT_RUN, LISTING,
                         LOGFILE_WARNING, RUN, ProgramTestCase, io_error_line, run)

# A run and a listing in each format, with what each prints.
SEQUENCES = [
    ([], RUN),
    (["-q"], RUN),
    (GATE_ARGS + ["--format", "json"], JSON_RUN),
    (GATE_ARGS + ["--format", "junit"], JUNIT_RUN),
    (["--list"], LISTING),
    (["--list", "-q"], b""),
    (GATE_ARGS + ["--list", "--format", "json"], JSON_LISTING),
    (GATE_ARGS + ["--list", "--format", "junit"], LISTING),
]


class LogFileTest(ProgramTestCase):

    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)

    def path(self, *parts):
        return os.path.join(self.directory.name, *parts)

    def test_created_empty_by_a_run_and_a_listing(self):
        for args, expected in SEQUENCES:
            with self.subTest(args=args):
                path = self.path("new.log")
                self.assert_completes(run(args + ["--logfile", path], env=GATE_ENV), expected,
                                      stderr=LOGFILE_WARNING)
                self.assertTrue(stat.S_ISREG(os.stat(path).st_mode))
                self.assertEqual(os.path.getsize(path), 0)
                os.unlink(path)

    def test_permissions_are_read_write_for_all_before_the_mask(self):
        for mask in (0o022, 0o077, 0o000, 0o137):
            for args in ([], ["--list"]):
                with self.subTest(umask=oct(mask), args=args):
                    path = self.path("masked.log")
                    self.assert_completes(run(args + ["--logfile", path], umask=mask),
                                          RUN if not args else LISTING, stderr=LOGFILE_WARNING)
                    self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o666 & ~mask)
                    os.unlink(path)

    def test_existing_file_is_truncated(self):
        for args, expected in SEQUENCES:
            with self.subTest(args=args):
                path = self.path("old.log")
                with open(path, "wb") as existing:
                    existing.write(b"earlier contents\n" * 1000)
                self.assert_completes(run(args + ["--logfile=" + path], env=GATE_ENV), expected,
                                      stderr=LOGFILE_WARNING)
                self.assertEqual(os.path.getsize(path), 0)

    def test_relative_path_is_taken_from_the_working_directory(self):
        cases = [
            (["--logfile", "relative.log"], "relative.log"),
            # A value is the next argument whatever it looks like.
            (["--logfile", "--"], "--"),
            (["--logfile", "-"], "-"),
            (["--logfile", " spaced name "], " spaced name "),
            # Everything after the first "=" is the value.
            (["--logfile=x=y"], "x=y"),
            (["--logfile=\u00e9t\u00e9"], "\u00e9t\u00e9"),
        ]
        for args, name in cases:
            with self.subTest(args=args):
                self.assert_completes(run(args, cwd=self.directory.name), RUN,
                                      stderr=LOGFILE_WARNING)
                self.assertEqual(os.path.getsize(self.path(name)), 0)

    def test_file_that_cannot_be_created_ends_with_the_io_error_line(self):
        with open(self.path("plain"), "wb"):
            pass
        os.mkdir(self.path("directory"))
        cases = [
            (self.path("missing", "log.txt"), errno.ENOENT, "NotFound"),
            ("", errno.ENOENT, "NotFound"),
            (self.path("directory"), errno.EISDIR, "IsADirectory"),
            (self.path("plain", "log.txt"), errno.ENOTDIR, "NotADirectory"),
            (self.path("x" * 300), errno.ENAMETOOLONG, "InvalidFilename"),
        ]
        for path, code, kind in cases:
            for args, _ in SEQUENCES:
                with self.subTest(path=path, args=args):
                    result = run(args + ["--logfile", path], env=GATE_ENV)
                    # Nothing reaches standard output: the file comes before the first report.
                    self.assertEqual((result.stdout, result.stderr, result.status),
                                     (b"", LOGFILE_WARNING + io_error_line(code, kind), 101))

    def test_missing_directory_is_not_created(self):
        path = self.path("missing", "log.txt")
        run(["--logfile", path])
        self.assertFalse(os.path.exists(self.path("missing")))


if __name__ == "__main__":
    unittest.main()
