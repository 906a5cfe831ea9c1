"""The JSON lines and the JUnit document as their consumers read them."""

import decimal
import json
import os
import re
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from run_program import GATE_ARGS, GATE_ENV, JUNIT_RUN, ProgramTestCase, require_tool, run

MAX_SEED = 18446744073709551615
JSON = GATE_ARGS + ["--format", "json"]
JUNIT = GATE_ARGS + ["--format", "junit"]

LISTING_LINES = [
    {"type": "suite", "event": "discovery"},
    {"type": "suite", "event": "completed", "tests": 0, "benchmarks": 0, "total": 0,
     "ignored": 0},
]
# None stands for the measured time, checked on its own.
RUN_FINISH = {"type": "suite", "event": "ok", "passed": 0, "failed": 0, "ignored": 0,
              "measured": 0, "filtered_out": 0, "exec_time": None}


def run_lines(seed=None):
    started = {"type": "suite", "event": "started", "test_count": 0}
    if seed is not None:
        started["shuffle_seed"] = seed
    return [started, RUN_FINISH]


# The public schema the JUnit document is validated against (see schemas/README.md).
SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "schemas",
                      "jenkins-xunit-junit-10.xsd")


def shortest_positional(value):
    """The shortest decimal that reads back as `value`, without exponent or trailing zero."""
    text = format(decimal.Decimal(repr(value)), "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return text


class JsonReportTest(ProgramTestCase):

    CASES = [
        (JSON + ["--list"], LISTING_LINES, [42, 97]),
        (JSON + ["--list", "--shuffle-seed", "4", "filter"], LISTING_LINES, [42, 97]),
        (JSON, run_lines(), [57, None]),
        (JSON + ["--show-output", "--skip", "x", "filter"], run_lines(), [57, None]),
        (JSON + ["--shuffle-seed", "0"], run_lines(0), [76, None]),
        (JSON + ["--shuffle-seed", str(MAX_SEED)], run_lines(MAX_SEED), [95, None]),
    ]

    def check_lines(self, output, expected):
        self.assertTrue(output.endswith(b"\n"), output)
        self.assertNotIn(b"\r", output)
        raw_lines = output[:-1].split(b"\n")
        self.assertEqual(len(raw_lines), len(expected), output)
        for raw, wanted in zip(raw_lines, expected):
            parsed = json.loads(raw)
            self.assertEqual(list(parsed), list(wanted), "members in order")
            if "exec_time" in wanted:
                self.check_exec_time(raw, parsed["exec_time"])
                parsed["exec_time"] = None
            self.assertEqual(parsed, wanted)
            self.assertTrue(all(type(v) is not bool for v in parsed.values()))
        return raw_lines

    def check_exec_time(self, raw_line, value):
        text = re.search(rb'"exec_time": ([^ ]*) }$', raw_line).group(1).decode()
        self.assertRegex(text, r"^\d+(\.\d+)?$")
        self.assertRegex(text, r"^(0|[1-9]\d*)(\.\d*[1-9])?$", "no stray zero")
        self.assertIsInstance(value, (int, float))
        self.assertLess(value, 1.0, "an empty run takes under a second")
        self.assertEqual(text, shortest_positional(float(value)))

    def test_lines_parse_with_members_in_order(self):
        for args, expected, lengths in self.CASES:
            with self.subTest(args=args):
                result = run(args, env=GATE_ENV)
                self.assertEqual((result.stderr, result.status), (b"", 0))
                raw_lines = self.check_lines(result.stdout, expected)
                for raw, length in zip(raw_lines, lengths):
                    if length is not None:
                        self.assertEqual(len(raw) + 1, length, raw)

    def test_lines_parse_with_jq(self):
        jq = require_tool("jq")
        for args, expected, _ in self.CASES:
            with self.subTest(args=args):
                result = run(args, env=GATE_ENV)
                checked = subprocess.run([jq, "-c", "[keys_unsorted, [.[] | type]]"],
                                         input=result.stdout, capture_output=True, timeout=30)
                self.assertEqual((checked.returncode, checked.stderr), (0, b""))
                wanted = [[list(line), ["string" if isinstance(v, str) else "number"
                                        for v in line.values()]] for line in expected]
                self.assertEqual([json.loads(line) for line in checked.stdout.splitlines()],
                                 wanted)


class JunitReportTest(ProgramTestCase):

    CASES = [
        JUNIT,
        JUNIT + ["--shuffle-seed", "77"],
        JUNIT + ["--shuffle"],
        JUNIT + ["--show-output", "--skip", "a", "filter", "--ignored"],
    ]

    def document(self, args):
        result = run(args, env=GATE_ENV)
        self.assert_completes(result, JUNIT_RUN)
        return result.stdout

    def test_document_is_well_formed_and_valid(self):
        xmllint = require_tool("xmllint")
        for args in self.CASES:
            with self.subTest(args=args):
                document = self.document(args)
                with tempfile.NamedTemporaryFile(suffix=".xml") as report:
                    report.write(document)
                    report.flush()
                    well_formed = subprocess.run([xmllint, "--noout", report.name],
                                                 capture_output=True, timeout=30)
                    self.assertEqual((well_formed.returncode, well_formed.stdout,
                                      well_formed.stderr), (0, b"", b""))
                    valid = subprocess.run([xmllint, "--noout", "--schema", SCHEMA, report.name],
                                           capture_output=True, timeout=30)
                    self.assertEqual(valid.returncode, 0, valid.stderr)

    def test_document_structure(self):
        for args in self.CASES:
            with self.subTest(args=args):
                root = ElementTree.fromstring(self.document(args))
                self.assertEqual((root.tag, root.attrib), ("testsuites", {}))
                self.assertEqual([child.tag for child in root], ["testsuite"])
                suite = root[0]
                self.assertEqual(suite.attrib, {
                    "name": "test", "package": "test", "id": "0", "errors": "0",
                    "failures": "0", "tests": "0", "skipped": "0"})
                self.assertEqual([(child.tag, child.text, len(child)) for child in suite],
                                 [("system-out", None, 0), ("system-err", None, 0)])


if __name__ == "__main__":
    unittest.main()
