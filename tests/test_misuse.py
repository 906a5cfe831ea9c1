"""A marker used wrongly is refused when compiling, and the compiler's first two lines say how
to put it right: each file of tests/misuse/ is compiled as C++14 and as C++20 with g++ and with
clang, and the first two lines of the compiler's message are compared whole (the header's
place, which moves as it is edited, written {header})."""

import os
import re
import subprocess
import unittest

from run_program import require_tool

TIMEOUT_SECONDS = 120
SOURCE_DIR = os.path.abspath(os.environ.get("HWSUITE_SOURCE_DIR", ".."))
MISUSE = os.path.join(SOURCE_DIR, "tests", "misuse")
HEADER = re.compile(re.escape(os.path.join(SOURCE_DIR, "include", "hwsuite", "hwsuite.h"))
                    + r":\d+:\d+")

# g++ names the header and the message; clang the user's line and the message.
GXX = "In file included from {file}:2:\n{{header}}: error: {message}\n"
CLANG = "{file}:{line}:1: error: {message}\n{code}\n"

VECTOR = ("HW_TEST_EACH takes a table of a size known when compiling (an array or a std::array): "
          "for a std::vector, pass a function that returns the vector")
EMPTY = "HW_TEST_EACH needs a table of one element or more: this one has none"
FIXTURE = ("HW_TEST_F needs a fixture with a default constructor, its set-up: give Radio one, or "
           "default values to its members")
SUITE = "hwsuite_one_HW_SUITE_per_scope__put_the_tests_of_another_suite_in_a_namespace"
TEST = "hwsuite_rename_one_of_two_tests_named_pushes"

# Each misuse: (what g++ says, what clang says) after its file's name and the line.
CASES = {
    "vector_table.cpp": (
        "static assertion failed: " + VECTOR,
        (5, "static_assert failed due to requirement '!::hwsuite::detail::IsGrowable<const "
            "std::vector<int, std::allocator<int>>, void>::value' \"" + VECTOR + "\"",
         "HW_TEST_EACH(opens, ports, port) { HW_ASSERT(port > 0); }")),
    "two_suites.cpp": (
        "redefinition of \u2018struct " + SUITE + "\u2019",
        (4, "redefinition of '" + SUITE + "'", "HW_SUITE(frame);")),
    "fixture_without_default_constructor.cpp": (
        "static assertion failed: " + FIXTURE,
        (7, "static_assert failed due to requirement '::std::is_default_constructible<Radio>::"
            "value' \"" + FIXTURE + "\"",
         "HW_TEST_F(Radio, answers_a_ping) { HW_ASSERT(channel_ > 0); }")),
    "empty_array_table.cpp": (
        "static assertion failed: " + EMPTY,
        (5, "static_assert failed due to requirement '::hwsuite::detail::IsGrowable<const Port[0], "
            "void>::value || ::hwsuite::detail::table_size(ports) != 0' \"" + EMPTY + "\"",
         "HW_TEST_EACH(opens, ports, port) { HW_ASSERT(port.number > 0); }")),
    "empty_std_array_table.cpp": (
        "static assertion failed: " + EMPTY,
        (6, "static_assert failed due to requirement '::hwsuite::detail::IsGrowable<const "
            "std::array<Port, 0>, void>::value || ::hwsuite::detail::table_size(ports) != 0' \""
            + EMPTY + "\"",
         "HW_TEST_EACH(opens, ports, port) { HW_ASSERT(port.number > 0); }")),
    "two_tests_of_one_name.cpp": (
        "redefinition of \u2018constexpr const char* " + TEST + "()\u2019",
        (4, "redefinition of '" + TEST + "'", "HW_TEST(pushes) {}")),
}


def first_lines(compiler, standard, name):
    result = subprocess.run(
        [compiler, f"-std=c++{standard}", "-fsyntax-only", "-fno-diagnostics-color",
         "-I", os.path.join(SOURCE_DIR, "include"), name],
        cwd=MISUSE, capture_output=True, timeout=TIMEOUT_SECONDS,
        env={"PATH": os.environ["PATH"], "LANG": "C.UTF-8"})
    lines = result.stderr.decode("utf-8").splitlines(keepends=True)[:2]
    return result.returncode, HEADER.sub("{header}", "".join(lines))


class MisuseTest(unittest.TestCase):
    maxDiff = None

    def check(self, compiler, expected):
        self.assertEqual(sorted(CASES), sorted(f for f in os.listdir(MISUSE) if f.endswith(".cpp")))
        for name in CASES:
            for standard in ("14", "20"):
                with self.subTest(name=name, standard=standard):
                    status, lines = first_lines(compiler, standard, name)
                    self.assertNotEqual(status, 0)
                    self.assertEqual(lines, expected(name, *CASES[name]))

    def test_gxx_names_the_fix_first(self):
        self.check(require_tool("g++"),
                   lambda name, gxx, _: GXX.format(file=name, message=gxx))

    def test_clang_names_the_fix_first(self):
        self.check(require_tool("clang++"),
                   lambda name, _, clang: CLANG.format(file=name, line=clang[0], message=clang[1],
                                                       code=clang[2]))


if __name__ == "__main__":
    unittest.main()
