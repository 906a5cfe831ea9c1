#!/usr/bin/env python3
"""Decomposed conditions against the comparison checks: compile time and passing cost.

  python3 bench/decomposed_checks.py   # --compile-runs N (5), --calls N (1000),
                                       # --harness-build DIR, --skip compile|instructions

1. Compile: 1,000 tests of three checks each, written `HW_CHECK(value == N)`, `HW_CHECK(value <
   N + 1)`, `HW_CHECK(reading >= N)` in one file and `HW_CHECK_EQ`, `HW_CHECK_LT`, `HW_CHECK_GE`
   in the other (and doctest's `CHECK(value == N)`, ... when /usr/include/doctest is there),
   `g++ -std=c++20 -c` at -O0 and -O2, alternately, `--compile-runs` times each. Goals: the
   decomposed file's median compiler CPU time at most 1.10 times the comparison file's, and
   doctest's at least 3 times the decomposed file's.
2. Passing cost: callgrind's instruction count of `--calls` calls of one function of three
   passing checks in each form, built at -O2 against this tree's harness; goal: the decomposed
   form's count at most the comparison form's.

Sources and binaries go to build/bench-decomposed/, never committed.
"""

import argparse
import os
import pathlib
import re
import statistics
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
WORK = ROOT / "build" / "bench-decomposed"
DOCTEST = pathlib.Path("/usr/include/doctest/doctest.h")

FORMS = {
    "decomposed": "  HW_CHECK(value == {n});\n  HW_CHECK(value < {n} + 1);\n"
                  "  HW_CHECK(reading >= {n});\n",
    "comparison": "  HW_CHECK_EQ(value, {n});\n  HW_CHECK_LT(value, {n} + 1);\n"
                  "  HW_CHECK_GE(reading, {n});\n",
    "doctest": "  CHECK(value == {n});\n  CHECK(value < {n} + 1);\n  CHECK(reading >= {n});\n",
}


def source(form, count):
    if form == "doctest":
        head, marker = "#include <doctest/doctest.h>\n\n", 'TEST_CASE("case_{n:05}") {{\n'
    else:
        head, marker = "#include <hwsuite/hwsuite.h>\n\n", "HW_TEST(case_{n:05}) {{\n"
    body = "".join((marker + "  const int value = {n};\n  const double reading = {n}.25;\n" +
                    FORMS[form] + "}}\n\n").format(n=n) for n in range(count))
    return head + body


def compile_cpu(path, level):
    command = ["g++", "-std=c++20", level, "-I", str(ROOT / "include"), "-c", str(path), "-o",
               str(path.with_suffix(".o"))]
    before = os.times()
    subprocess.run(command, check=True)
    after = os.times()
    return (after.children_user - before.children_user) + (after.children_system -
                                                           before.children_system)


def measure_compile(runs):
    forms = [form for form in FORMS if form != "doctest" or DOCTEST.exists()]
    paths = {}
    for form in forms:
        paths[form] = WORK / ("%s.cpp" % form)
        paths[form].write_text(source(form, 1000))
    rows = []
    for level in ("-O0", "-O2"):
        times = {form: [] for form in forms}
        for _ in range(runs):
            for form in forms:
                times[form].append(compile_cpu(paths[form], level))
        medians = {form: statistics.median(values) for form, values in times.items()}
        ratio = medians["decomposed"] / medians["comparison"]
        rows.append("| compile 1,000 x 3, g++ %s (CPU, median of %d) | %.3f s | HW_CHECK_EQ... "
                    "%.3f s | %r | <= 1.10 | %s |" % (level, runs, medians["decomposed"],
                                                      medians["comparison"], ratio,
                                                      "met" if ratio <= 1.10 else "missed"))
        if "doctest" in medians:
            faster = medians["doctest"] / medians["decomposed"]
            rows.append("| ... against doctest, g++ %s | %.3f s | doctest %.3f s | %r faster | "
                        ">= 3 | %s |" % (level, medians["decomposed"], medians["doctest"],
                                         faster, "met" if faster >= 3 else "missed"))
    return rows


CALLS = """#include <hwsuite/hwsuite.h>

[[gnu::noinline]] void checks_decomposed(int value, double reading) {{
  HW_CHECK(value == 42);
  HW_CHECK(value < 43);
  HW_CHECK(reading >= 42);
}}

[[gnu::noinline]] void checks_comparison(int value, double reading) {{
  HW_CHECK_EQ(value, 42);
  HW_CHECK_LT(value, 43);
  HW_CHECK_GE(reading, 42);
}}

HW_TEST(calls) {{
  for (int i = 0; i < {calls}; ++i) {{
    checks_decomposed(42, 42.5);
    checks_comparison(42, 42.5);
  }}
}}
"""


def measure_instructions(calls, build):
    if build is None:
        build = WORK / "harness"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DBUILD_TESTING=OFF"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", str(build), "--target", "hwsuite_main"], check=True,
                       stdout=subprocess.DEVNULL)
    program = WORK / "calls.cpp"
    program.write_text(CALLS.format(calls=calls))
    binary = WORK / "calls"
    libraries = [str(build / "libhwsuite_main.a"), str(build / "libhwsuite.a")]
    subprocess.run(["g++", "-std=c++20", "-O2", "-I", str(ROOT / "include"), str(program),
                    "-o", str(binary), *libraries, "-pthread"], check=True)
    counts = {}
    for form in ("decomposed", "comparison"):
        out = WORK / ("callgrind.%s" % form)
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=%s" % out,
                        "--collect-atstart=no", "--toggle-collect=checks_%s*" % form,
                        str(binary), "-Z", "unstable-options", "--force-run-in-process",
                        "--exact", "calls"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env={"UNSTABLE_OPTIONS_ALLOWED": "1", "PATH": os.environ["PATH"]})
        summary = re.search(r"^summary: (\d+)", out.read_text(), re.M)
        counts[form] = int(summary.group(1))
    ratio = counts["decomposed"] / counts["comparison"]
    return ["| %d calls of 3 passing checks, -O2, instructions | %d | HW_CHECK_EQ... %d | %r | "
            "<= 1 | %s |" % (calls, counts["decomposed"], counts["comparison"], ratio,
                             "met" if ratio <= 1 else "missed")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--compile-runs", type=int, default=5)
    parser.add_argument("--calls", type=int, default=1000)
    parser.add_argument("--harness-build", type=pathlib.Path,
                        help="a Release build of this tree to link against (default: build one "
                             "under build/bench-decomposed/harness)")
    parser.add_argument("--skip", choices=["compile", "instructions"], action="append",
                        default=[])
    options = parser.parse_args()
    WORK.mkdir(parents=True, exist_ok=True)
    rows = ["| measure | HW_CHECK(a OP b) | peer | ratio (unrounded) | goal | verdict |",
            "|---|---|---|---|---|---|"]
    if "instructions" not in options.skip:
        rows += measure_instructions(options.calls, options.harness_build)
    if "compile" not in options.skip:
        rows += measure_compile(options.compile_runs)
    print("load average: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
    print("\n".join(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
