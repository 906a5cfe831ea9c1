"""A real sharded run: `bazel test` of a cc_test built on the installed package.

The package is installed from the build under test into a temporary prefix, and a small Bazel
workspace links a test executable against it with shard_count = 4. Bazel runs with no network:
the repositories it would download are local ones (rules_cc and rules_java re-export the
native rules, remote_coverage_tools has the two targets it is asked for), and its output root
is inside the test's temporary folder. Skipped when bazel is missing, failed under CI=true.
"""

import os
import re
import shutil
import stat
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from run_program import ProgramTestCase, binary, require_tool

BAZEL_TIMEOUT_SECONDS = 300
SHARDS = 4
PASSING = ["decode_1", "decode_2", "decode_3", "decode_4", "decode_5", "decode_6"]
FAILING = "decode_fails"

TEST_SOURCE = """\
#include <hwsuite/hwsuite.h>

#include <cstdio>

HW_TEST(decode_1) {}
HW_TEST(decode_2) { std::printf("two\\n"); }
HW_TEST(decode_3) {}
HW_TEST(decode_4) { HW_ASSERT_EQ(2 + 2, 4); }
HW_TEST(decode_5) {}
HW_TEST(decode_6) {}
#ifdef WITH_A_FAILURE
HW_TEST(decode_fails) { HW_ASSERT_EQ(2 + 2, 5); }
#endif
"""

BUILD = """\
load("@rules_cc//cc:defs.bzl", "cc_test")

[cc_test(
    name = name,
    srcs = ["decode_test.cpp"],
    copts = ["-std=c++20"],
    linkopts = {linkopts},
    local_defines = defines,
    shard_count = {shards},
    deps = ["@hwsuite//:main"],
) for name, defines in [("passing", []), ("failing", ["WITH_A_FAILURE"])]]
"""

WORKSPACE = """\
workspace(name = "sharded")

new_local_repository(
    name = "hwsuite",
    path = "{prefix}",
    build_file_content = \"\"\"
cc_library(
    name = "harness",
    srcs = ["lib/libhwsuite.a"],
    hdrs = ["include/hwsuite/hwsuite.h"],
    strip_include_prefix = "include",
)

cc_library(
    name = "main",
    srcs = ["lib/libhwsuite_main.a"],
    visibility = ["//visibility:public"],
    deps = [":harness"],
)
\"\"\",
)
"""

# Local stand-ins for what Bazel would download: each file of each repository.
RULES_CC = ["cc_binary", "cc_import", "cc_library", "cc_proto_library", "cc_test",
            "cc_toolchain", "cc_toolchain_suite", "objc_library"]
RULES_JAVA = ["java_binary", "java_import", "java_library", "java_proto_library",
              "java_runtime", "java_toolchain"]


def reexports(rules):
    return "".join("def %s(**kwargs):\n    native.%s(**kwargs)\n\n" % (rule, rule)
                   for rule in rules)


LOCAL_REPOSITORIES = {
    "rules_cc": {"WORKSPACE": 'workspace(name = "rules_cc")\n', "BUILD": "",
                 "cc/BUILD": "", "cc/defs.bzl": reexports(RULES_CC)},
    "rules_java": {"WORKSPACE": 'workspace(name = "rules_java")\n', "BUILD": "",
                   "java/BUILD": "", "java/defs.bzl": reexports(RULES_JAVA)},
    "remote_coverage_tools": {
        "WORKSPACE": 'workspace(name = "remote_coverage_tools")\n',
        "BUILD": "".join('filegroup(name = "%s", visibility = ["//visibility:public"])\n' % name
                         for name in ("coverage_report_generator", "lcov_merger"))},
}


def write_tree(root, files):
    for relative, text in files.items():
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)


def sanitized(build_directory):
    """Whether the build under test is instrumented, so that what links it must be too."""
    with open(os.path.join(build_directory, "CMakeCache.txt"), encoding="utf-8") as cache:
        return "HWSUITE_SANITIZE:BOOL=ON\n" in cache.read()


def remove_tree(path):
    """Removes `path`, whose folders Bazel may have made read-only."""
    def writable_then_retry(function, failed_path, _):
        os.chmod(os.path.dirname(failed_path), stat.S_IRWXU)
        os.chmod(failed_path, stat.S_IRWXU)
        function(failed_path)
    shutil.rmtree(path, onerror=writable_then_retry)


class BazelTest(ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        cls.bazel = require_tool("bazel")
        cls.folder = tempfile.mkdtemp(prefix="hwsuite-bazel-")
        try:
            cls.prepare()
        except BaseException:
            remove_tree(cls.folder)
            raise

    @classmethod
    def prepare(cls):
        build_directory = os.path.dirname(binary())
        prefix = os.path.join(cls.folder, "prefix")
        subprocess.run(["cmake", "--install", build_directory, "--prefix", prefix],
                       check=True, capture_output=True, timeout=120)
        repositories = os.path.join(cls.folder, "repositories")
        for name, files in LOCAL_REPOSITORIES.items():
            write_tree(os.path.join(repositories, name), files)
        cls.overrides = ["--override_repository=%s=%s" % (name, os.path.join(repositories, name))
                         for name in LOCAL_REPOSITORIES]
        linkopts = ["-fsanitize=address,undefined"] if sanitized(build_directory) else []
        cls.workspace = os.path.join(cls.folder, "workspace")
        write_tree(cls.workspace, {
            "WORKSPACE": WORKSPACE.format(prefix=prefix),
            "BUILD": BUILD.format(linkopts=repr(linkopts), shards=SHARDS),
            "decode_test.cpp": TEST_SOURCE,
        })
        cls.home = os.path.join(cls.folder, "home")
        os.makedirs(cls.home)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.run_bazel(["shutdown"])
        finally:
            remove_tree(cls.folder)

    @classmethod
    def run_bazel(cls, command):
        startup = ["--output_user_root=" + os.path.join(cls.folder, "output"), "--nohome_rc"]
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": cls.home}
        arguments = command[:1]
        if command[0] == "test":
            # The machine's sandbox may not allow the namespaces Bazel's sandbox needs.
            arguments += ["--spawn_strategy=standalone", "--cache_test_results=no"]
            arguments += cls.overrides
        return subprocess.run([cls.bazel] + startup + arguments + command[1:], cwd=cls.workspace,
                              env=env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=BAZEL_TIMEOUT_SECONDS)

    def shard_reports(self, target):
        """Each shard's JUnit document, as {test name: failed}, by shard index."""
        reports = []
        for index in range(SHARDS):
            path = os.path.join(self.workspace, "bazel-testlogs", target,
                                "shard_%d_of_%d" % (index + 1, SHARDS), "test.xml")
            suite = ElementTree.parse(path).getroot().find("testsuite")
            self.assertIsNotNone(suite, path)
            reports.append({case.get("name"): case.find("failure") is not None
                            for case in suite.iter("testcase")})
        return reports

    def assert_split(self, reports, names):
        """Each test in exactly one shard, the one that name order gives it."""
        in_name_order = sorted(names)
        for index, report in enumerate(reports):
            self.assertEqual(sorted(report), in_name_order[index::SHARDS], "shard %d" % index)

    def test_a_passing_suite_runs_each_test_in_one_shard(self):
        result = self.run_bazel(["test", "//:passing"])
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        reports = self.shard_reports("passing")
        self.assert_split(reports, PASSING)
        self.assertFalse(any(failed for report in reports for failed in report.values()))

    def test_only_the_shard_of_a_failing_test_fails(self):
        result = self.run_bazel(["test", "//:failing"])
        # 3: the build passed and a test failed.
        self.assertEqual(result.returncode, 3, result.stderr.decode(errors="replace"))
        shard = sorted(PASSING + [FAILING]).index(FAILING) % SHARDS
        self.assertEqual(re.findall(rb"FAIL: //:failing \(shard (\d+) of %d\)" % SHARDS,
                                    result.stderr), [b"%d" % (shard + 1)])
        self.assertRegex(result.stdout, rb"//:failing +FAILED in 1 out of %d" % SHARDS)
        reports = self.shard_reports("failing")
        self.assert_split(reports, PASSING + [FAILING])
        failed = [name for report in reports for name, failure in report.items() if failure]
        self.assertEqual(failed, [FAILING])

    def test_the_test_filter_selects_the_tests_before_the_split(self):
        result = self.run_bazel(["test", "//:failing", "--test_filter=decode_2:decode_5:_6"])
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        reports = self.shard_reports("failing")
        self.assert_split(reports, ["decode_2", "decode_5", "decode_6"])


if __name__ == "__main__":
    unittest.main()
