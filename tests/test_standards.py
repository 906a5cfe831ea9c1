"""A test file builds and behaves the same in C++14, 17, 20 and 23, with g++ and with clang,
against the installed package: tests/standards/every_marker.cpp (every marker and check,
passing and failing) is built by a project of its own that asks for each standard through
CXX_STANDARD, with the warnings a library's project turns on as errors, and each program's
reports are compared whole with those of the g++ C++20 build."""

import atexit
import functools
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from run_program import GATE_ARGS, GATE_ENV, normalise_time, require_tool

TIMEOUT_SECONDS = 300
SOURCE_DIR = os.environ.get("HWSUITE_SOURCE_DIR", "..")
PROGRAM = os.path.join(SOURCE_DIR, "tests", "standards", "every_marker.cpp")
STANDARDS = ("14", "17", "20", "23")
WARNINGS = ("-Wall -Wextra -Wpedantic -Werror -Wconversion -Wsign-conversion -Wshadow "
            "-Wold-style-cast")

# One target per standard, each with the standard set as a project sets it; the package must
# not raise it (its interface asks for C++14 only).
PROJECT = """\
cmake_minimum_required(VERSION 3.25)
project(standards LANGUAGES CXX)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
find_package(hwsuite CONFIG REQUIRED)
foreach(standard {standards})
  add_executable(every_marker_${{standard}} "{program}")
  set_target_properties(every_marker_${{standard}} PROPERTIES
    CXX_STANDARD ${{standard}} CXX_STANDARD_REQUIRED ON)
  separate_arguments(warnings UNIX_COMMAND "{warnings}")
  target_compile_options(every_marker_${{standard}} PRIVATE ${{warnings}}
    "-fmacro-prefix-map={source}/=")
  target_link_libraries(every_marker_${{standard}} PRIVATE hwsuite::main)
endforeach()
"""

# The reports compared: the default one (on one thread, so that the order is fixed), the
# listing, and the JSON lines, in workers and in the harness's own process.
RUNS = {
    "pretty": ["--test-threads", "1"],
    "listing": ["--list"],
    "json": GATE_ARGS + ["--format", "json", "--test-threads", "1"],
    "in process": GATE_ARGS + ["--force-run-in-process"],
}


def sanitized():
    return os.environ.get("HWSUITE_SANITIZED") == "1"


@functools.lru_cache(maxsize=None)
def scratch():
    directory = tempfile.mkdtemp(prefix="hwsuite-standards-")
    atexit.register(shutil.rmtree, directory, True)
    return directory


@functools.lru_cache(maxsize=None)
def installed_prefix():
    """The harness installed from the build tree under test into a temporary prefix."""
    build = os.path.dirname(os.environ["HWSUITE_HARNESS_LIBRARY"])
    prefix = os.path.join(scratch(), "prefix")
    subprocess.run([require_tool("cmake"), "--install", build, "--prefix", prefix],
                   check=True, capture_output=True, timeout=TIMEOUT_SECONDS)
    return prefix


@functools.lru_cache(maxsize=None)
def built(compiler):
    """Builds the program in every standard with `compiler`; returns {standard: path}."""
    work = os.path.join(scratch(), os.path.basename(compiler))
    source = os.path.join(work, "source")
    os.makedirs(source)
    with open(os.path.join(source, "CMakeLists.txt"), "w") as project:
        project.write(PROJECT.format(standards=" ".join(STANDARDS), program=PROGRAM,
                                     warnings=WARNINGS, source=os.path.abspath(SOURCE_DIR)))
    build = os.path.join(work, "build")
    flags = "-fsanitize=address,undefined" if sanitized() else ""
    generator = ["-G", "Ninja"] if shutil.which("ninja") else []
    steps = [
        ["cmake", "-S", source, "-B", build, *generator, "-DCMAKE_BUILD_TYPE=Debug",
         f"-DCMAKE_CXX_COMPILER={compiler}", f"-DCMAKE_PREFIX_PATH={installed_prefix()}",
         f"-DCMAKE_CXX_FLAGS={flags}", f"-DCMAKE_EXE_LINKER_FLAGS={flags}"],
        ["cmake", "--build", build, "-j2"],
    ]
    for step in steps:
        result = subprocess.run(step, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=TIMEOUT_SECONDS)
        if result.returncode != 0:
            raise AssertionError(f"{' '.join(step)} failed:\n"
                                 + result.stdout.decode("utf-8", "replace")[-6000:])
    with open(os.path.join(build, "compile_commands.json")) as database:
        commands = [entry["command"] for entry in json.load(database)]
    programs = {standard: os.path.join(build, f"every_marker_{standard}")
                for standard in STANDARDS}
    return programs, commands


def reports(program):
    """The program's reports by name, elapsed times normalised."""
    outputs = {}
    for name, args in RUNS.items():
        result = subprocess.run([program] + args, env=GATE_ENV, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=TIMEOUT_SECONDS)
        outputs[name] = (result.returncode, normalise_time(result.stdout),
                         normalise_time(result.stderr))
    return outputs


class StandardsTest(unittest.TestCase):
    maxDiff = None

    def check_compiler(self, compiler):
        reference_programs, _ = built(require_tool("g++"))
        reference = reports(reference_programs["20"])
        # The reference itself shows the failures it is written to show.
        status, pretty, _ = reference["pretty"]
        self.assertEqual(status, 101)
        self.assertIn(b"test result: FAILED. 10 passed; 11 failed; 2 ignored;", pretty)
        programs, commands = built(compiler)
        # Each target was compiled in its own standard: the package asks for no later one.
        for standard in STANDARDS:
            flag = "-std=c++2b" if compiler.endswith("clang++") and standard == "23" else \
                f"-std=c++{standard}"
            self.assertTrue(any(f"every_marker_{standard}.dir" in command and flag in command
                                for command in commands), (standard, commands))
        for standard, program in programs.items():
            with self.subTest(compiler=compiler, standard=standard):
                self.assertEqual(reports(program), reference)

    def test_gxx_builds_every_standard_alike(self):
        self.check_compiler(require_tool("g++"))

    def test_clang_builds_every_standard_alike(self):
        self.check_compiler(require_tool("clang++"))


if __name__ == "__main__":
    unittest.main()
