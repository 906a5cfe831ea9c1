// A test executable with one test for each verdict a test can get, for the approved-output
// tests (tests/test_approved_output.py) and the run-policy tests: its reports in every format
// are compared whole with the files in tests/approved/. A new kind of verdict gets a test
// here, and the approved files are made again (see tests/README.md).
//
// Names matter: tests start in name order, so in a run on one thread the passing tests that
// print come one after another in one worker ("passes_and_prints", then
// "passes_and_prints_again", then "passes_quietly"), and each must show only its own output.

#include <hwsuite/hwsuite.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

HW_BENCH(bench_runs_once, bench) {
  int total = 0;
  bench.iter([&] {
    total += 1;
    hwsuite::do_not_optimize(total);
  });
  std::printf("the benchmark body ran %d time\n", total);
}

HW_TEST(crashes) {
  std::printf("about to crash\n");
  std::fprintf(stderr, "stderr before the crash\n");
  std::abort();
}

HW_TEST(exits) {
  std::printf("about to exit\n");
  std::exit(3);
}

HW_TEST(fails_a_comparison) {
  const std::string frame = "abc";
  HW_ASSERT_EQ(frame, "a\"b\"\n");
}

HW_TEST(fails_a_check_on_another_thread) {
  std::thread([] { HW_ASSERT_LT(3, 2, "on a thread"); }).join();
}

HW_TEST(fails_an_assertion) {
  std::printf("output before the failure\n");
  HW_ASSERT(2 + 2 == 5);
}

HW_TEST(fails_checks_and_goes_on) {
  HW_CHECK_EQ(1 + 1, 3);
  std::printf("after the first failed check\n");
  HW_CHECK(false, "second");
}

HW_TEST(fails_with_a_message) {
  std::fprintf(stderr, "stderr before the failure\n");
  HW_FAIL("boom");
}

HW_TEST_IGNORED(ignored_test) { HW_FAIL("an ignored test ran"); }

HW_TEST(passes) { HW_ASSERT(1 + 1 == 2); }

HW_TEST(passes_and_prints) {
  std::printf("printed to stdout\n");
  std::fprintf(stderr, "printed to stderr\n");
  static_cast<void>(::write(1, "written to fd 1\n", 16));
  static_cast<void>(::write(2, "written to fd 2 without a line feed", 35));
}

HW_TEST(passes_and_prints_again) { std::printf("the second test's own output\n"); }

HW_TEST(passes_quietly) {}

HW_TEST_SHOULD_FAIL(should_fail_and_does, "too short") {
  throw std::length_error("frame too short");
}

HW_TEST_SHOULD_FAIL(should_fail_but_passes) { std::printf("passed, but should have failed\n"); }

HW_TEST_SHOULD_FAIL(should_fail_with_any_failure) { HW_FAIL("anything"); }

HW_TEST_SHOULD_FAIL(should_fail_with_other_text, "too short") { HW_FAIL("too long"); }

HW_TEST(skips_itself) {
  std::printf("output of a skipped test\n");
  HW_SKIP("no rig attached");
}

HW_TEST(throws_an_exception) { throw std::runtime_error("decoder out of range"); }

HW_TEST(throws_something_else) { throw 42; }
