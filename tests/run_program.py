"""Starts the built hwsuite executable with exact arguments, environment and standard output.

Every child starts from an empty environment plus what the test passes, so no variable of the
machine running the tests (PATH, TERM, HOME, ...) can change what the program prints.
"""

import ctypes
import dataclasses
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

# The program name the golden usage text was written for.
PROGRAM_NAME = b"./suite"

TIMEOUT_SECONDS = 60

# What opens the gate on unstable options: the variable set, and "-Z unstable-options".
GATE_ENV = {"UNSTABLE_OPTIONS_ALLOWED": "1"}
GATE_ARGS = ["-Z", "unstable-options"]

LOGFILE_WARNING = b"warning: `--logfile` is deprecated"

# Complete outputs of the empty suite, with the elapsed time normalised to "{t}".
RUN = (b"\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; "
       b"0 filtered out; finished in {t}s\n\n")
RUN_SHOW_OUTPUT = (b"\nrunning 0 tests\n\nsuccesses:\n\nsuccesses:\n\ntest result: ok. 0 passed; "
                   b"0 failed; 0 ignored; 0 measured; 0 filtered out; finished in {t}s\n\n")
LISTING = b"0 tests, 0 benchmarks\n"
JSON_LISTING = (b'{ "type": "suite", "event": "discovery" }\n'
                b'{ "type": "suite", "event": "completed", "tests": 0, "benchmarks": 0, '
                b'"total": 0, "ignored": 0 }\n')
JSON_RUN_FINISH = (b'{ "type": "suite", "event": "ok", "passed": 0, "failed": 0, "ignored": 0, '
                   b'"measured": 0, "filtered_out": 0, "exec_time": {t} }\n')
JSON_RUN = b'{ "type": "suite", "event": "started", "test_count": 0 }\n' + JSON_RUN_FINISH
JUNIT_RUN = (b'<?xml version="1.0" encoding="UTF-8"?><testsuites><testsuite name="test" '
             b'package="test" id="0" errors="0" failures="0" tests="0" skipped="0" >'
             b"<system-out/><system-err/></testsuite></testsuites>\n")


def seeded_run(seed):
    """The pretty and terse run output when the run reports shuffle seed `seed`."""
    return RUN.replace(b"running 0 tests\n",
                       b"running 0 tests (shuffle seed: %d)\n" % seed)


def json_seeded_run(seed):
    """The JSON run output when the run reports shuffle seed `seed`."""
    return (b'{ "type": "suite", "event": "started", "test_count": 0, "shuffle_seed": %d }\n'
            % seed + JSON_RUN_FINISH)


def io_error_line(code, kind):
    """The error line for an operating-system error `code` of class `kind`."""
    return ('error: io error when listing tests: Os { code: %d, kind: %s, message: "%s" }\n'
            % (code, kind, os.strerror(code))).encode()


def fatal_line(message):
    """The fatal-error report carrying `message` (str or bytes)."""
    return b"fatal error: " + _as_bytes(message) + b"\n"


# The elapsed time in the pretty and terse result line and the JSON "exec_time" value.
_ELAPSED = re.compile(rb'(?<=finished in )\d+\.\d\d(?=s\n)|(?<="exec_time": )\d+(?:\.\d+)?')


def normalise_time(output):
    """`output` with each elapsed time replaced by "{t}"; tests of the time's form check it raw."""
    return _ELAPSED.sub(b"{t}", output)


def require_tool(name):
    """The path of the outside program `name` that a test needs.

    When it is missing the test is skipped with the tool's name, except under CI (CI=true in
    the environment), where every test must run and the missing tool fails the test.
    """
    path = shutil.which(name)
    if path is None:
        if os.environ.get("CI") == "true":
            raise AssertionError("%s is not installed; under CI every test must run" % name)
        raise unittest.SkipTest("%s is not installed" % name)
    return path


@dataclasses.dataclass
class Result:
    stdout: bytes
    stderr: bytes
    # The exit status; negative when a signal ended the process.
    status: int


def binary():
    path = os.environ.get("HWSUITE_BIN")
    if not path:
        raise RuntimeError("HWSUITE_BIN is not set: point it at the built hwsuite executable")
    if not os.access(path, os.X_OK):
        raise RuntimeError("HWSUITE_BIN=%s is not an executable file" % path)
    return path


def _as_bytes(text):
    return text if isinstance(text, bytes) else text.encode()


def _environment(env):
    return {_as_bytes(name): _as_bytes(value) for name, value in (env or {}).items()}


def program(name):
    """The path of the test executable `name` built from tests/programs/."""
    path = os.environ.get("HWSUITE_PROGRAM_" + name)
    if not path:
        raise RuntimeError("HWSUITE_PROGRAM_%s is not set: build the test programs" % name)
    return path


def run(args, env=None, stdout="pipe", argv0=PROGRAM_NAME, cwd=None, umask=None,
        stderr="pipe", user=None, executable=None, root=None):
    """Runs the program and returns its Result.

    `args` are the arguments after the program name, str or bytes (bytes for arguments that
    are not UTF-8); `argv0` is the program name as the program sees it. The environment is
    exactly `env` (default: empty). `stdout` is one of:
      "pipe"   a pipe read to its end;
      "file"   a regular file, read back afterwards;
      "full"   /dev/full;
      "broken" a pipe whose read end is closed before the child starts;
      "closed" file descriptor 1 closed in the child.
    `stderr` is "pipe", "broken" or "closed". `umask` sets the child's file-creation mask.
    `user`, a user id, makes the child run as that user and as the group of the same number,
    with no supplementary group (this needs root). `executable` replaces the built program.
    `root` confines the child to that directory with chroot (this needs root); `executable` is
    then a path inside it.
    """
    argv = [_as_bytes(argv0)] + [_as_bytes(arg) for arg in args]
    to_close = []
    parent_ends = []
    capture_file = None
    if stdout == "pipe":
        child_stdout = subprocess.PIPE
    elif stdout == "file":
        capture_file = tempfile.TemporaryFile()
        child_stdout = capture_file
    elif stdout == "full":
        child_stdout = open("/dev/full", "wb")
        parent_ends.append(child_stdout)
    elif stdout == "broken":
        read_end, write_end = os.pipe()
        os.close(read_end)
        child_stdout = write_end
        parent_ends.append(write_end)
    elif stdout == "closed":
        child_stdout = subprocess.DEVNULL
        to_close.append(1)
    else:
        raise ValueError("unknown stdout mode %r" % stdout)
    if stderr == "pipe":
        child_stderr = subprocess.PIPE
    elif stderr == "broken":
        read_end, write_end = os.pipe()
        os.close(read_end)
        child_stderr = write_end
        parent_ends.append(write_end)
    elif stderr == "closed":
        child_stderr = subprocess.DEVNULL
        to_close.append(2)
    else:
        raise ValueError("unknown stderr mode %r" % stderr)

    def prepare_child():
        # The harness ignores the broken-pipe signal and children inherit that; the program
        # must ignore it itself, so it starts with the default disposition.
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        for descriptor in to_close:
            os.close(descriptor)
        if root is not None:
            os.chroot(root)
            os.chdir("/")
        if user is not None:
            os.setgroups([])
            os.setresgid(user, user, user)
            os.setresuid(user, user, user)

    try:
        completed = subprocess.run(
            argv, executable=executable or binary(), env=_environment(env), cwd=cwd,
            stdin=subprocess.DEVNULL, stdout=child_stdout, stderr=child_stderr,
            umask=-1 if umask is None else umask, preexec_fn=prepare_child,
            timeout=TIMEOUT_SECONDS)
    finally:
        for end in parent_ends:
            if isinstance(end, int):
                os.close(end)
            else:
                end.close()
    output = completed.stdout if stdout == "pipe" else b""
    if capture_file is not None:
        capture_file.seek(0)
        output = capture_file.read()
        capture_file.close()
    return Result(output, completed.stderr if stderr == "pipe" else b"", completed.returncode)


class _SpawnFileActions(ctypes.Structure):
    # posix_spawn_file_actions_t of the GNU C library on 64-bit Linux.
    _fields_ = [("allocated", ctypes.c_int), ("used", ctypes.c_int),
                ("actions", ctypes.c_void_p), ("pad", ctypes.c_int * 16)]


def run_without_arguments(env=None):
    """Runs the program with an empty argument list (not even a program name).

    The runtime's own spawning functions refuse an empty argv, so the C library's posix_spawn
    is called directly. Since Linux 5.18 the kernel turns an empty argv into a single empty
    string, so the program may see the program name "" instead.
    """
    libc = ctypes.CDLL(None, use_errno=True)
    out_read, out_write = os.pipe()
    err_read, err_write = os.pipe()
    actions = _SpawnFileActions()
    libc.posix_spawn_file_actions_init(ctypes.byref(actions))
    devnull = os.open(os.devnull, os.O_RDONLY)
    try:
        libc.posix_spawn_file_actions_adddup2(ctypes.byref(actions), devnull, 0)
        libc.posix_spawn_file_actions_adddup2(ctypes.byref(actions), out_write, 1)
        libc.posix_spawn_file_actions_adddup2(ctypes.byref(actions), err_write, 2)
        argv = (ctypes.c_char_p * 1)(None)
        entries = [name + b"=" + value for name, value in _environment(env).items()]
        envp = (ctypes.c_char_p * (len(entries) + 1))(*entries, None)
        pid = ctypes.c_int()
        # The child inherits the disposition; it must start with the default one.
        previous = signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        try:
            code = libc.posix_spawn(ctypes.byref(pid), binary().encode(),
                                    ctypes.byref(actions), None, argv, envp)
        finally:
            signal.signal(signal.SIGPIPE, previous)
    finally:
        libc.posix_spawn_file_actions_destroy(ctypes.byref(actions))
        os.close(devnull)
        os.close(out_write)
        os.close(err_write)
    if code != 0:
        os.close(out_read)
        os.close(err_read)
        raise OSError(code, "posix_spawn failed: " + os.strerror(code))
    collected = {out_read: b"", err_read: b""}
    deadline = time.monotonic() + TIMEOUT_SECONDS
    open_ends = list(collected)
    while open_ends:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            os.kill(pid.value, signal.SIGKILL)
            break
        ready, _, _ = select.select(open_ends, [], [], remaining)
        for end in ready:
            chunk = os.read(end, 65536)
            if chunk:
                collected[end] += chunk
            else:
                open_ends.remove(end)
    os.close(out_read)
    os.close(err_read)
    _, wait_status = os.waitpid(pid.value, 0)
    return Result(collected[out_read], collected[err_read], os.waitstatus_to_exitcode(wait_status))


class ProgramTestCase(unittest.TestCase):
    """Assertions on a Result shared by the process-level tests."""

    maxDiff = None

    def assert_completes(self, result, stdout, stderr=b""):
        """Status 0, `stdout` exactly (elapsed times normalised) and `stderr` exactly."""
        self.assertEqual((normalise_time(result.stdout), result.stderr, result.status),
                         (stdout, stderr, 0))

    def assert_refused(self, result, fragment):
        """Refused: nothing on standard output, one line "error: ..." on standard error that
        contains `fragment`, status 101.

        The wording of each refusal is the parser's and is tested word for word beside it
        (src/cli/command_line_test.cpp); `fragment` only tells which check fired.
        """
        self.assertEqual((result.stdout, result.status), (b"", 101), result.stderr)
        self.assertRegex(result.stderr, rb"\Aerror: [^\n]+\n\Z")
        self.assertIn(_as_bytes(fragment), result.stderr)

    def assert_fatal(self, result, message, stderr_before=b"", stdout=b""):
        """The fatal-error report carrying `message` after `stderr_before`, status 101."""
        self.assertEqual((result.stdout, result.stderr, result.status),
                         (stdout, stderr_before + fatal_line(message), 101))

    def assert_fatal_stop(self, result, fragment, stderr_before=b""):
        """A fatal stop: nothing on standard output, `stderr_before` then one line
        "fatal error: ..." that contains `fragment` on standard error, status 101.

        For the stops whose message is worded, and tested word for word, by the code that
        reads the environment (src/cli/environment_settings_test.cpp); `fragment` only tells
        which check fired.
        """
        self.assertEqual((result.stdout, result.status), (b"", 101), result.stderr)
        self.assertTrue(result.stderr.startswith(stderr_before), result.stderr)
        line = result.stderr[len(stderr_before):]
        self.assertRegex(line, rb"\Afatal error: [^\n]+\n\Z")
        self.assertIn(_as_bytes(fragment), line)
