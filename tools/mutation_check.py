#!/usr/bin/env python3
"""Puts small faults into the runner, the report writers and the program's entry, one at a
time, and tells which tests catch each one.

The faults are drawn with a fixed seed from the lines of src/runner, src/report and src/entry
(test files left out): a comparison flipped (== and !=, < and >=, > and <=), a logical operator
swapped (&& and ||), a flag inverted (true and false, a ! removed), a call removed (a line that
is one call and nothing else). For each fault the tool writes the changed file, rebuilds the
build folder (only what the change touches), runs the chosen tests with CTest and prints the
tests that failed, or SURVIVED when none did. A fault that does not compile is skipped and the
next one drawn takes its place; faults keep their number in the draw, which --only takes. The source is restored after each fault, and always on the
way out, Ctrl-C and SIGTERM included; a run killed outright leaves a backup in the build
folder that the next run restores first.

Run by hand, never in CI, on a built folder (see tests/README.md):

    python3 tools/mutation_check.py --seed 2026 --count 30
    python3 tools/mutation_check.py --seed 2026 --count 30 --list   # the faults, nothing run
    python3 tools/mutation_check.py --seed 2026 --only 7,12         # two faults of that draw
"""

import argparse
import json
import os
import random
import re
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ("src/runner", "src/report", "src/entry")
# By default each fault is tried on the unit tests (each a CTest test named by its hwsuite name,
# which holds "::"; the process-level tests' names do not) and the
# approved outputs, with only their programs rebuilt: about a minute a fault. A survivor is
# worth trying again on every test (--tests "" --targets all) before it is called a gap.
DEFAULT_TESTS = r"::|test_approved_output"
DEFAULT_TARGETS = "unit_tests every_feature_tests verdict_tests"
# Tests too slow to run once per fault: a minute-long test, valgrind, Bazel, gcov.
DEFAULT_EXCLUDE = "test_running_long|test_memcheck|test_bazel|test_coverage"
BACKUP_NAME = "mutation_check.backup.json"

# Each operator: its kind, a pattern matched against a line's code (strings, characters and
# comments blanked), and the text that replaces the match.
OPERATORS = [
    ("flipped comparison", re.compile(r"=="), "!="),
    ("flipped comparison", re.compile(r"!="), "=="),
    ("flipped comparison", re.compile(r"<="), ">"),
    ("flipped comparison", re.compile(r">="), "<"),
    # Spaced on both sides, so that templates, includes, shifts and -> are left alone.
    ("flipped comparison", re.compile(r"(?<= )<(?= )"), ">="),
    ("flipped comparison", re.compile(r"(?<= )>(?= )"), "<="),
    ("swapped logical operator", re.compile(r"&&"), "||"),
    ("swapped logical operator", re.compile(r"\|\|"), "&&"),
    ("inverted flag", re.compile(r"\btrue\b"), "false"),
    ("inverted flag", re.compile(r"\bfalse\b"), "true"),
    ("inverted flag", re.compile(r"!(?=[\w(])"), ""),
]
# A statement that is one call: `name(...);`, `object.name(...);`, `static_cast<void>(...);`.
CALL_STATEMENT = re.compile(r"^(\s*)((?:static_cast<void>)?[\w:]+(?:(?:\.|->)[\w]+)*\(.*\);)\s*$")


class Fault:
    def __init__(self, path, line_number, kind, before, after):
        self.path, self.line_number, self.kind = path, line_number, kind
        self.before, self.after = before, after

    def describe(self):
        return "%s:%d: %s: `%s` -> `%s`" % (self.path, self.line_number, self.kind,
                                            self.before.strip(), self.after.strip() or "(removed)")


def blank_literals_and_comments(line):
    """`line` with every string, character literal and comment replaced by spaces of the same
    length, so that no fault lands in text."""
    out = []
    i = 0
    quote = None
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                out.append("  ")
                i += 2
                continue
            out.append(" ")
            if c == quote:
                quote = None
        elif c in "\"'":
            # A digit separator (1'000) is not a quote.
            if c == "'" and i > 0 and line[i - 1].isalnum() and i + 1 < len(line) and \
                    line[i + 1].isalnum():
                out.append(c)
            else:
                quote = c
                out.append(" ")
        elif line.startswith("//", i):
            out.append(" " * (len(line) - i))
            break
        else:
            out.append(c)
        i += 1
    return "".join(out)[:len(line)]


def source_files():
    files = []
    for folder in FOLDERS:
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            if name.endswith(".cpp") and not name.endswith("_test.cpp"):
                files.append(os.path.join(folder, name))
    return files


def candidate_faults():
    """Every fault the operators can make, in a fixed order."""
    faults = []
    for path in source_files():
        with open(os.path.join(ROOT, path), encoding="utf-8") as file:
            lines = file.read().split("\n")
        in_block_comment = False
        for number, line in enumerate(lines, start=1):
            stripped = line.strip()
            if in_block_comment:
                in_block_comment = "*/" not in stripped
                continue
            if stripped.startswith("/*"):
                in_block_comment = "*/" not in stripped
                continue
            if stripped.startswith("#") or stripped.startswith("//") or "R\"(" in line:
                continue
            code = blank_literals_and_comments(line)
            for kind, pattern, replacement in OPERATORS:
                for match in pattern.finditer(code):
                    after = line[:match.start()] + replacement + line[match.end():]
                    faults.append(Fault(path, number, kind, line, after))
            call = CALL_STATEMENT.match(code)
            if call and not code.strip().startswith(("return", "throw", "case", "delete")):
                faults.append(Fault(path, number, "removed call", line, call.group(1) + ";"))
    return faults


def draw(seed):
    """Every candidate fault, in the order the seed gives."""
    faults = candidate_faults()
    random.Random(seed).shuffle(faults)
    return faults


class Source:
    """The one file changed at a time, restored on every way out."""

    def __init__(self, build_dir):
        self.backup = os.path.join(build_dir, BACKUP_NAME)
        self.path = None
        self.original = None

    def restore_left_over(self):
        if os.path.exists(self.backup):
            with open(self.backup, encoding="utf-8") as file:
                saved = json.load(file)
            write(os.path.join(ROOT, saved["path"]), saved["text"])
            os.remove(self.backup)
            print("restored %s, left changed by a run that was killed" % saved["path"])

    def apply(self, fault):
        full = os.path.join(ROOT, fault.path)
        with open(full, encoding="utf-8") as file:
            self.original = file.read()
        self.path = fault.path
        with open(self.backup, "w", encoding="utf-8") as file:
            json.dump({"path": fault.path, "text": self.original}, file)
        lines = self.original.split("\n")
        assert lines[fault.line_number - 1] == fault.before, "the source changed under the draw"
        lines[fault.line_number - 1] = fault.after
        write(full, "\n".join(lines))

    def restore(self):
        if self.path is not None:
            write(os.path.join(ROOT, self.path), self.original)
            self.path = None
            os.remove(self.backup)


def write(path, text):
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


def build(build_dir, targets):
    command = ["cmake", "--build", build_dir]
    if targets != "all":
        command += ["--target"] + targets.split()
    return subprocess.run(command, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT).returncode == 0


def failed_tests(build_dir, tests, exclude, jobs, timeout):
    command = ["ctest", "--test-dir", build_dir, "-j", str(jobs), "--timeout", str(timeout)]
    if tests:
        command += ["-R", tests]
    if exclude:
        command += ["-E", exclude]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, errors="replace")
    failed = []
    listing = False
    for line in result.stdout.splitlines():
        if line.startswith("The following tests FAILED:"):
            listing = True
        elif listing:
            found = re.match(r"\s*\d+ - (.+?) \((.+)\)\s*$", line)
            if found:
                failed.append(found.group(1))
    if result.returncode != 0 and not failed:
        failed.append("(ctest failed: %s)" % result.stdout.strip().splitlines()[-1:])
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seed", type=int, required=True, help="the seed of the draw")
    parser.add_argument("--count", type=int, default=30, help="faults that build (default 30)")
    parser.add_argument("--only", default="", help="run only these faults of the draw: 3,7")
    parser.add_argument("--list", action="store_true", help="print the faults, run nothing")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "dev"))
    parser.add_argument("--tests", default=DEFAULT_TESTS,
                        help="a CTest -R pattern (default: %(default)s; \"\" for all)")
    parser.add_argument("--targets", default=DEFAULT_TARGETS,
                        help="what to rebuild (default: %(default)s; all for everything)")
    parser.add_argument("--exclude", default=DEFAULT_EXCLUDE, help="a CTest -E pattern")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=int, default=120, help="seconds per CTest test")
    options = parser.parse_args()
    only = {int(n) for n in options.only.split(",") if n}

    faults = draw(options.seed)
    if options.list:
        for number, fault in enumerate(faults[:options.count], start=1):
            print("[%2d] %s" % (number, fault.describe()))
        print("(%d candidates; a fault that does not build is replaced by the next)"
              % len(faults))
        return 0

    source = Source(options.build_dir)
    source.restore_left_over()

    def stop(signal_number, frame):
        raise KeyboardInterrupt()

    signal.signal(signal.SIGTERM, stop)
    survivors = []
    caught = 0
    started = time.monotonic()
    try:
        if not build(options.build_dir, options.targets):
            print("the unchanged source does not build in %s" % options.build_dir)
            return 1
        for number, fault in enumerate(faults, start=1):
            if caught + len(survivors) == options.count or (only and number > max(only)):
                break
            if only and number not in only:
                continue
            try:
                source.apply(fault)
                if not build(options.build_dir, options.targets):
                    print("[%2d] not built, the next fault is drawn: %s"
                          % (number, fault.describe()), flush=True)
                    continue
                failed = failed_tests(options.build_dir, options.tests, options.exclude,
                                      options.jobs, options.timeout)
            finally:
                source.restore()
            print("[%2d] %s" % (number, fault.describe()))
            if failed:
                caught += 1
                print("     caught by: %s" % ", ".join(failed), flush=True)
            else:
                survivors.append((number, fault))
                print("     SURVIVED", flush=True)
    except KeyboardInterrupt:
        print("\ninterrupted")
        return 130
    finally:
        source.restore()
        build(options.build_dir, options.targets)
    print("\nseed %d: %d of %d faults caught (%d s)" % (
        options.seed, caught, caught + len(survivors), time.monotonic() - started))
    for number, fault in survivors:
        print("survived [%2d] %s" % (number, fault.describe()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
