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
