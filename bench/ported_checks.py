#!/usr/bin/env python3
"""The doctest suite of tests/ported/ under doctest itself: the checks it fails and the values it
shows, against what tests/test_ported_checks.py expects of the hwsuite port.

  python3 bench/ported_checks.py

Builds tests/ported/doctest_style.cpp with doctest (Debian's doctest-dev; skipped with a note
when it is missing), runs it, and compares the lines of the checks that fail with the lines
marked `// fails`, and each failure's "values:" and "logged:" lines with the doctest column of
the test's table. The test itself never needs doctest; this keeps its table honest. Work files
go to build/bench-ported/.
"""

import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests"))
import test_ported_checks as ported  # noqa: E402

DOCTEST = pathlib.Path("/usr/include/doctest/doctest.h")
WORK = ROOT / "build" / "bench-ported"


def doctest_failures(output):
    """{line: "values / logged ..."} of each failure doctest reported."""
    failures = {}
    current = None
    for line in output.splitlines():
        match = re.match(r".*doctest_style\.cpp:(\d+): (?:FATAL )?ERROR: (.*)", line)
        if match:
            current = failures.setdefault(int(match.group(1)), [])
            message = match.group(2)
            for phrase in ("did NOT throw at all", "threw a DIFFERENT exception: ",
                           "THREW exception: "):
                if phrase in message:
                    current.append(phrase + message.split(phrase, 1)[1] if phrase.endswith(" ")
                                   else phrase)
            if " is NOT correct!" not in message and not current:
                current.append(message)
        elif current is not None and line.startswith("  values: "):
            current.append(re.sub(r"^\w+\( (.*) \)$", r"\1", line[len("  values: "):]))
        elif current is not None and line.strip() and line.startswith("  "):
            current.append(line.strip().replace("logged: ", ""))
        else:
            current = None
    return {line: " / ".join(parts) for line, parts in failures.items()}


def main():
    if not DOCTEST.exists():
        print("doctest is not installed (apt-get install doctest-dev): nothing to compare")
        return 0
    WORK.mkdir(parents=True, exist_ok=True)
    binary = WORK / "doctest_style"
    subprocess.run(["g++", "-std=c++17", "-O0", "-DDOCTEST_CONFIG_IMPLEMENT_WITH_MAIN",
                    str(ROOT / "tests" / "ported" / "doctest_style.cpp"), "-o", str(binary)],
                   check=True)
    output = subprocess.run([str(binary), "--no-colors"], stdout=subprocess.PIPE,
                            text=True).stdout
    failures = doctest_failures(output)
    marked = ported.marked_lines(ported.read(ported.ORIGINAL))
    problems = 0
    if sorted(failures) != sorted(marked):
        print("doctest fails lines %s; marked: %s" % (sorted(failures), sorted(marked)))
        problems += 1
    for line, check in sorted(marked.items()):
        expected = ported.SHOWN[check][0]
        shown = failures.get(line)
        verdict = "same" if shown == expected else "DIFFERS"
        problems += verdict != "same"
        print("%-4d %-8s %s\n       doctest: %s\n       table:   %s" % (line, verdict, check,
                                                                      shown, expected))
    print("%d failing checks compared, %d differences" % (len(marked), problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
