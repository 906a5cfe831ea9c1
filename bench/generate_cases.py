#!/usr/bin/env python3
"""Writes the same trivial passing tests for hwsuite and for GoogleTest, in files of a fixed size.

Test number n (from 0) is named case_NNNNN and lives in file n // per_file. Its body is one
equality check of a local value, or nothing with --empty:

    hwsuite:     HW_TEST(case_00042) { const int value = 42; HW_ASSERT_EQ(value, 42); }
    GoogleTest:  TEST(Cases00, case_00042) { const int value = 42; ASSERT_EQ(value, 42); }

(ASSERT_EQ, like HW_ASSERT_EQ, ends the test on a mismatch.) Each GoogleTest file is a test
suite of its own, Cases00, Cases01, ... The files are rewritten only when their text changes,
so that a build of them stays up to date.

Usage: bench/generate_cases.py OUTPUT_DIRECTORY [--count N] [--per-file N] [--empty]
"""

import argparse
import pathlib


def test_body(number, empty, check):
    if empty:
        return ""
    return f" const int value = {number}; {check}(value, {number}); "


def hwsuite_source(numbers, empty):
    lines = ["#include <hwsuite/hwsuite.h>", ""]
    for number in numbers:
        lines.append(f"HW_TEST(case_{number:05d}) {{{test_body(number, empty, 'HW_ASSERT_EQ')}}}")
    return "\n".join(lines) + "\n"


def gtest_source(numbers, suite, empty):
    lines = ["#include <gtest/gtest.h>", ""]
    for number in numbers:
        lines.append(f"TEST({suite}, case_{number:05d}) {{{test_body(number, empty, 'ASSERT_EQ')}}}")
    return "\n".join(lines) + "\n"


# Three checks per test, the same in both: an equality, a non-fatal less-than and a tolerance.
def checks_body(number, framework):
    eq, lt, near = (("HW_ASSERT_EQ", "HW_CHECK_LT", "HW_ASSERT_NEAR") if framework == "hwsuite"
                    else ("ASSERT_EQ", "EXPECT_LT", "ASSERT_NEAR"))
    return (f" const int value = {number}; const double reading = {number}.5;"
            f" {eq}(value, {number}); {lt}(value, {number + 1});"
            f" {near}(reading, {number}.25, 0.5); ")


def checks_sources(count):
    """(hwsuite source, GoogleTest source) of `count` tests with three checks each."""
    ours = ["#include <hwsuite/hwsuite.h>", ""]
    theirs = ["#include <gtest/gtest.h>", ""]
    for number in range(count):
        ours.append(f"HW_TEST(case_{number:05d}) {{{checks_body(number, 'hwsuite')}}}")
        theirs.append(f"TEST(Checks, case_{number:05d}) {{{checks_body(number, 'gtest')}}}")
    return "\n".join(ours) + "\n", "\n".join(theirs) + "\n"


def write_if_changed(path, text):
    if not path.exists() or path.read_text() != text:
        path.write_text(text)
    return path


def generate(directory, count, per_file, empty=False):
    """Writes the sources under `directory`; returns (hwsuite files, GoogleTest files)."""
    directory = pathlib.Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    hwsuite_files = []
    gtest_files = []
    for index, first in enumerate(range(0, count, per_file)):
        numbers = range(first, min(first + per_file, count))
        hwsuite_files.append(write_if_changed(directory / f"hwsuite_cases_{index:02d}.cpp",
                                              hwsuite_source(numbers, empty)))
        gtest_files.append(write_if_changed(directory / f"gtest_cases_{index:02d}.cpp",
                                            gtest_source(numbers, f"Cases{index:02d}", empty)))
    return hwsuite_files, gtest_files


# The same tests for every framework of the side-by-side benchmark (bench/peers.py): hwsuite,
# GoogleTest, Catch2 and doctest. Test number n is case_NNNNN in each (GoogleTest's suite is
# CasesNN, one per file); its body depends on the kind:
#
#   trivial      const int value = n; and one equality check that passes
#   failing      the same check against n + 1 for odd n: half the tests fail a comparison
#   output_1mib  one fwrite of 1 MiB to standard output (lines of 1,023 'x' and a newline)
#   output_1kib  one fwrite of 1 KiB (one such line)
#   output_1mib_pieces  1 MiB in 1,024 fputs of one such line each
#
# The check is each framework's own equality: HW_ASSERT_EQ, ASSERT_EQ, and REQUIRE(value == n)
# in Catch2 and doctest, all of which end the test when it fails.
FRAMEWORKS = ("hwsuite", "gtest", "catch2", "doctest")

PEER_HEADERS = {
    "hwsuite": "#include <hwsuite/hwsuite.h>",
    "gtest": "#include <gtest/gtest.h>",
    "catch2": "#include <catch2/catch.hpp>",
    "doctest": "#include <doctest/doctest.h>",
}

OUTPUT_SIZES = {"output_1mib": 1 << 20, "output_1kib": 1 << 10, "output_1mib_pieces": 1 << 20}

# Shared by every output test of a file: one block, filled on first use.
OUTPUT_BLOCK = """\
#include <cstdio>
#include <cstring>

namespace {
const char* output_block() {
  static char block[1 << 20];
  static const bool filled = [] {
    std::memset(block, 'x', sizeof block);
    for (std::size_t end = 1023; end < sizeof block; end += 1024) {
      block[end] = '\\n';
    }
    return true;
  }();
  static_cast<void>(filled);
  return block;
}

// Line `line` of the block, 1,023 'x' and a newline, as a string of its own.
[[maybe_unused]] const char* output_line(int line) {
  static char lines[1024][1025];
  static const bool filled = [] {
    for (auto& text : lines) {
      std::memcpy(text, output_block(), 1024);
      text[1024] = '\\0';
    }
    return true;
  }();
  static_cast<void>(filled);
  return lines[line];
}
}  // namespace
"""


def peer_declaration(framework, number, file_index):
    name = f"case_{number:05d}"
    if framework == "hwsuite":
        return f"HW_TEST({name})"
    if framework == "gtest":
        return f"TEST(Cases{file_index:02d}, {name})"
    return f'TEST_CASE("{name}")'


def peer_check(framework, actual, expected):
    if framework == "hwsuite":
        return f"HW_ASSERT_EQ({actual}, {expected});"
    if framework == "gtest":
        return f"ASSERT_EQ({actual}, {expected});"
    return f"REQUIRE({actual} == {expected});"


def peer_body(framework, kind, number):
    if kind == "trivial":
        return f" const int value = {number}; {peer_check(framework, 'value', number)} "
    if kind == "failing":
        expected = number + 1 if number % 2 else number
        return f" const int value = {number}; {peer_check(framework, 'value', expected)} "
    if kind == "output_1mib_pieces":
        return (" for (int line = 0; line < 1024; ++line) {"
                " std::fputs(output_line(line), stdout); } ")
    if kind in OUTPUT_SIZES:
        size = OUTPUT_SIZES[kind]
        return f" std::fwrite(output_block(), 1, {size}, stdout); "
    raise ValueError(f"unknown kind {kind}")


def peer_source(framework, kind, numbers, file_index):
    lines = [PEER_HEADERS[framework], ""]
    if kind in OUTPUT_SIZES:
        lines += [OUTPUT_BLOCK]
    for number in numbers:
        lines.append(f"{peer_declaration(framework, number, file_index)} "
                     f"{{{peer_body(framework, kind, number)}}}")
    return "\n".join(lines) + "\n"


def generate_peers(directory, framework, kind, count, per_file):
    """Writes `count` tests of one kind for one framework, `per_file` to a file, named
    FRAMEWORK_KIND_NN.cpp; returns the files."""
    directory = pathlib.Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    files = []
    for index, first in enumerate(range(0, count, per_file)):
        numbers = range(first, min(first + per_file, count))
        files.append(write_if_changed(directory / f"{framework}_{kind}_{index:02d}.cpp",
                                      peer_source(framework, kind, numbers, index)))
    return files


def peer_checks_source(framework, count):
    """`count` tests with three checks each (as checks_sources), for any framework: an
    equality, a non-fatal less-than and a tolerance."""
    lines = [PEER_HEADERS[framework], ""]
    for number in range(count):
        if framework in ("hwsuite", "gtest"):
            body = checks_body(number, framework)
        else:
            approx = ("Approx" if framework == "catch2" else "doctest::Approx")
            tolerance = ("margin(0.5)" if framework == "catch2" else "epsilon(0.5)")
            body = (f" const int value = {number}; const double reading = {number}.5;"
                    f" REQUIRE(value == {number}); CHECK(value < {number + 1});"
                    f" REQUIRE(reading == {approx}({number}.25).{tolerance}); ")
        lines.append(f"{peer_declaration(framework, number, 0).replace('Cases00', 'Checks')} "
                     f"{{{body}}}")
    return "\n".join(lines) + "\n"


# The peers' 100,000 tests, registered at run time: the same names (case_NNNNN, GoogleTest's
# suites CasesNN of 1,000 each) and the same check, in a loop at start-up instead of a
# declaration each, so that they build in seconds. BENCH_COUNT is the number of tests.
REGISTERED = {
    "gtest": """\
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
class Trivial : public testing::Test {
 public:
  explicit Trivial(int number) : number_(number) {}
  void TestBody() override {
    const int value = number_;
    ASSERT_EQ(value, number_);
  }

 private:
  int number_;
};

const bool registered = [] {
  for (int number = 0; number < BENCH_COUNT; ++number) {
    char suite[16];
    char name[16];
    std::snprintf(suite, sizeof suite, "Cases%02d", number / 1000);
    std::snprintf(name, sizeof name, "case_%05d", number);
    testing::RegisterTest(suite, name, nullptr, nullptr, __FILE__, number,
                          [number]() -> testing::Test* { return new Trivial(number); });
  }
  return true;
}();
}  // namespace
""",
    "catch2": """\
#include <catch2/catch.hpp>

#include <cstdio>
#include <deque>
#include <string>

namespace {
class Trivial : public Catch::ITestInvoker {
 public:
  explicit Trivial(int number) : number_(number) {}
  void invoke() const override {
    const int value = number_;
    REQUIRE(value == number_);
  }

 private:
  int number_;
};

std::deque<std::string> names;

const bool registered = [] {
  for (int number = 0; number < BENCH_COUNT; ++number) {
    char name[16];
    std::snprintf(name, sizeof name, "case_%05d", number);
    names.emplace_back(name);
    Catch::AutoReg(new Trivial(number), Catch::SourceLineInfo(__FILE__, number),
                   Catch::StringRef(), Catch::NameAndTags(Catch::StringRef(names.back())));
  }
  return true;
}();
}  // namespace
""",
    # doctest's test is a plain function: every test runs the same body, a check of a
    # constant, which costs what a generated test's check of its own number costs.
    "doctest": """\
#include <doctest/doctest.h>

#include <cstdio>
#include <deque>
#include <string>

namespace {
void trivial() {
  const int value = 42;
  REQUIRE(value == 42);
}

std::deque<std::string> names;

const bool registered = [] {
  for (int number = 0; number < BENCH_COUNT; ++number) {
    char name[16];
    std::snprintf(name, sizeof name, "case_%05d", number);
    names.emplace_back(name);
    doctest::detail::regTest(doctest::detail::TestCase(
        trivial, __FILE__, static_cast<unsigned>(number) + 1,
        doctest_detail_test_suite_ns::getCurrentTestSuite()) * names.back().c_str());
  }
  return true;
}();
}  // namespace
""",
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("directory", type=pathlib.Path)
    parser.add_argument("--count", type=int, default=10_000, help="tests in all")
    parser.add_argument("--per-file", type=int, default=1_000, help="tests per source file")
    parser.add_argument("--empty", action="store_true", help="tests with empty bodies")
    options = parser.parse_args()
    for path in sum(generate(options.directory, options.count, options.per_file, options.empty),
                    []):
        print(path)


if __name__ == "__main__":
    main()
