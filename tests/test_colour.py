"""The coloured verdict word on a pseudo-terminal and in a pipe, with real and broken descriptions.

The expected sequences of the system's own descriptions come from tput at test time, so the
tests follow whatever the installed database says.
"""

import os
import pty
import re
import select
import signal
import subprocess
import tempfile
import termios
import time
import unittest

from run_program import (GATE_ARGS, GATE_ENV, JSON_LISTING, JSON_RUN, JUNIT_RUN, LISTING, RUN,
                         TIMEOUT_SECONDS, ProgramTestCase, Result, binary, normalise_time,
                         require_tool, run)

# The system's database, named alone so that neither HOME nor the user database can add a
# directory to the search.
SYSTEM_DATABASE = "/lib/terminfo"

ESC = b"\x1b"
MINTTY_GREEN = ESC + b"[32m"
MINTTY_RESET = ESC + b"[0m"

BAD_SETAF_ERROR = (b'error: io error when listing tests: Custom { kind: InvalidData, '
                   b'error: "unrecognized format option Q" }\n')

# What the run has written when the verdict word fails to be coloured.
RUN_BEFORE_VERDICT = b"\nrunning 0 tests\n\ntest result: "


def coloured_run(before, after):
    """The run output with the verdict word between `before` and `after`."""
    return RUN.replace(b"test result: ok.", b"test result: " + before + b"ok" + after + b".")


def system_env(term, **extra):
    """An environment naming terminal `term` that only the system's database can describe."""
    env = {"TERM": term, "TERMINFO_DIRS": SYSTEM_DATABASE}
    env.update(extra)
    return env


def tput(term, *capability):
    """What `tput -T term capability...` prints from the system's database (b"" when the
    terminal lacks the capability)."""
    program = require_tool("tput")
    completed = subprocess.run([program, "-T", term] + list(capability),
                               env={"TERMINFO_DIRS": SYSTEM_DATABASE}, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=TIMEOUT_SECONDS)
    # Status 1 is tput's answer for a capability the terminal does not have.
    if completed.returncode not in (0, 1):
        raise AssertionError("tput -T %s %s failed with status %d: %r"
                             % (term, " ".join(capability), completed.returncode,
                                completed.stderr))
    return completed.stdout


def has_system_entry(term):
    return os.path.exists(os.path.join(SYSTEM_DATABASE, term[0], term))


def run_on_terminal(args, env):
    """Runs the program with a pseudo-terminal as standard output and returns its Result.

    Output processing is switched off on the terminal, so the bytes read are exactly the
    bytes the program wrote (no line feed becomes a carriage return and line feed).
    """
    master, slave = pty.openpty()
    try:
        attributes = termios.tcgetattr(slave)
        attributes[1] &= ~termios.OPOST
        termios.tcsetattr(slave, termios.TCSANOW, attributes)
        child = subprocess.Popen(
            [b"./suite"] + [arg.encode() for arg in args], executable=binary(),
            env={name.encode(): value.encode() for name, value in env.items()},
            stdin=subprocess.DEVNULL, stdout=slave, stderr=subprocess.PIPE,
            preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_DFL))
        os.close(slave)
        slave = None
        output = b""
        deadline = time.monotonic() + TIMEOUT_SECONDS
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                child.kill()
                raise AssertionError("the program did not close the terminal in time")
            ready, _, _ = select.select([master], [], [], remaining)
            if not ready:
                continue
            try:
                chunk = os.read(master, 65536)
            except OSError:
                # EIO: every holder of the terminal's other side has closed it.
                break
            if not chunk:
                break
            output += chunk
        stderr = child.stderr.read()
        child.stderr.close()
        status = child.wait(timeout=TIMEOUT_SECONDS)
    finally:
        if slave is not None:
            os.close(slave)
        os.close(master)
    return Result(output, stderr, status)


class AutomaticColourTest(ProgramTestCase):
    """The switch decided from the colour mode, output capture and the terminal."""

    def coloured(self):
        """The run output coloured as xterm-256color colours it, by tput."""
        green = tput("xterm-256color", "setaf", "2")
        reset = tput("xterm-256color", "sgr0")
        self.assertTrue(green and reset, "xterm-256color must set a colour and reset")
        return coloured_run(green, reset)

    def test_verdict_is_coloured_on_a_terminal(self):
        coloured = self.coloured()
        for args, extra in [([], {}), (["-q"], {}), (["--color", "auto"], {}),
                            (["--color", "always"], {}), ([], {"TEST_NOCAPTURE": "0"})]:
            with self.subTest(args=args, env=extra):
                result = run_on_terminal(args, system_env("xterm-256color", **extra))
                self.assert_completes(result, coloured)

    def test_no_colour_without_capture_or_when_refused(self):
        for args, extra in [([], {"TEST_NOCAPTURE": "1"}), ([], {"TEST_NOCAPTURE": ""}),
                            (["--no-capture"], {}), (["--nocapture"], {}),
                            (["--color", "never"], {}), (["--color=never", "-q"], {})]:
            with self.subTest(args=args, env=extra):
                result = run_on_terminal(args, system_env("xterm-256color", **extra))
                self.assert_completes(result, RUN)

    def test_forced_colour_ignores_capture(self):
        coloured = self.coloured()
        for args, extra in [(["--color", "always", "--no-capture"], {}),
                            (["--color", "always"], {"TEST_NOCAPTURE": "1"})]:
            with self.subTest(args=args, env=extra):
                self.assert_completes(run(args, env=system_env("xterm-256color", **extra)),
                                      coloured)

    def test_pipe_or_file_is_coloured_only_when_forced(self):
        coloured = self.coloured()
        for stdout in ("pipe", "file"):
            for args, expected in [([], RUN), (["--color", "auto"], RUN),
                                   (["--color", "always"], coloured)]:
                with self.subTest(stdout=stdout, args=args):
                    result = run(args, env=system_env("xterm-256color"), stdout=stdout)
                    self.assert_completes(result, expected)

    def test_no_description_means_plain_output_even_when_forced(self):
        for env in [{"TERMINFO_DIRS": SYSTEM_DATABASE}, system_env(""),
                    system_env("no-such-terminal"),
                    # The built-in description needs a terminal name.
                    {"TERMINFO_DIRS": SYSTEM_DATABASE, "MSYSCON": "mintty.exe"}]:
            with self.subTest(env=env):
                self.assert_completes(run(["--color", "always"], env=env), RUN)
                self.assert_completes(run_on_terminal([], env), RUN)

    def test_listings_and_machine_reports_are_never_coloured(self):
        for args, env, expected in [
                (["--list", "--color", "always"], {}, LISTING),
                (["--list"], {}, LISTING),
                (["--list", "--format", "terse", "--color", "always"], {}, b""),
                (GATE_ARGS + ["--format", "json", "--color", "always"], GATE_ENV, JSON_RUN),
                (GATE_ARGS + ["--format", "json", "--list"], GATE_ENV, JSON_LISTING),
                (GATE_ARGS + ["--format", "junit", "--color", "always"], GATE_ENV, JUNIT_RUN),
                (GATE_ARGS + ["--format", "junit"], GATE_ENV, JUNIT_RUN)]:
            with self.subTest(args=args):
                result = run_on_terminal(args, system_env("xterm-256color", **env))
                self.assert_completes(result, expected)


class MinttyFallbackTest(ProgramTestCase):

    def test_unknown_terminal_under_mintty_uses_the_built_in_description(self):
        env = system_env("no-such-terminal", MSYSCON="mintty.exe")
        coloured = coloured_run(MINTTY_GREEN, MINTTY_RESET)
        self.assert_completes(run(["--color", "always"], env=env), coloured)
        self.assert_completes(run_on_terminal([], env), coloured)
        # Only the exact value names mintty.
        self.assert_completes(run_on_terminal([], dict(env, MSYSCON="mintty")), RUN)


class UnexpandableSetafTest(ProgramTestCase):
    """A description whose setaf cannot be expanded, compiled with tic."""

    SOURCE = ("badterm|terminal whose setaf does not expand,\n"
              "\tcolors#8, setaf=%p1%Q, setab=\\E[4%p1%dm, sgr0=\\E[m,\n")

    @classmethod
    def setUpClass(cls):
        tic = require_tool("tic")
        cls.directory = tempfile.TemporaryDirectory()
        source = os.path.join(cls.directory.name, "badterm.src")
        with open(source, "w") as file:
            file.write(cls.SOURCE)
        compiled = subprocess.run([tic, "-x", "-o", cls.directory.name, source],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=TIMEOUT_SECONDS)
        if compiled.returncode != 0 or not os.path.exists(
                os.path.join(cls.directory.name, "b", "badterm")):
            raise AssertionError("tic failed: %r" % compiled.stdout)
        cls.env = {"TERM": "badterm", "TERMINFO": cls.directory.name,
                   "TERMINFO_DIRS": SYSTEM_DATABASE}

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    def test_colour_on_ends_the_run_with_the_expansion_error(self):
        for how, result in [("forced into a pipe", run(["--color", "always"], env=self.env)),
                            ("automatic on a terminal", run_on_terminal([], self.env)),
                            ("terse", run(["--color", "always", "-q"], env=self.env))]:
            with self.subTest(how):
                self.assertEqual((result.stdout, result.stderr, result.status),
                                 (RUN_BEFORE_VERDICT, BAD_SETAF_ERROR, 101))

    def test_colour_off_never_expands_setaf(self):
        for how, result in [("never", run_on_terminal(["--color", "never"], self.env)),
                            ("automatic into a pipe", run([], env=self.env)),
                            ("without capture", run_on_terminal(["--no-capture"], self.env)),
                            ("listing", run_on_terminal(["--list", "--color", "always"],
                                                        self.env))]:
            with self.subTest(how):
                self.assert_completes(result, LISTING if how == "listing" else RUN)


# A delay marker such as "$<2>" is padding for the curses library, which tput turns into a
# pause and leaves out; this program copies capability bytes through as they stand.
DELAY = re.compile(rb"\$<[0-9.]+[*/]*>")


class SystemDescriptionsTest(ProgramTestCase):
    """Forced colour into a pipe writes what the curses library would for each terminal."""

    def test_sequences_agree_with_tput(self):
        for term in ("xterm-256color", "linux", "vt100", "screen", "dumb"):
            with self.subTest(term):
                if not has_system_entry(term):
                    # screen is optional in the base database, except under CI, whose machine
                    # has it.
                    if term == "screen" and os.environ.get("CI") != "true":
                        self.skipTest("screen is missing from %s" % SYSTEM_DATABASE)
                    self.fail("%s is missing from %s" % (term, SYSTEM_DATABASE))
                result = run(["--color", "always"], env=system_env(term))
                self.assertEqual((result.stderr, result.status), (b"", 0))
                output = normalise_time(result.stdout)
                # The word and the reset are written whole: take what surrounds "ok".
                match = re.fullmatch(re.escape(RUN).replace(rb"ok\.", rb"(.*?)ok(.*)\.", 1),
                                     output, re.DOTALL)
                self.assertIsNotNone(match, output)
                before, after = match.groups()
                self.assertEqual(before, tput(term, "setaf", "2"))
                self.assertEqual(DELAY.sub(b"", after), tput(term, "sgr0"))
                if term == "vt100":
                    # Its sgr0 carries a delay marker, which reaches the output unchanged.
                    self.assertRegex(after, DELAY)


if __name__ == "__main__":
    unittest.main()
