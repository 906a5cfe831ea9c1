// A test executable with one test of each kind, for the process-level tests of the harness.

#include <hwsuite/hwsuite.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

// One test of each kind for the process-level tests of the harness: passing, printing through
// stdio and through descriptor 1, failing by assertion, comparison, message or exception,
// aborting, exiting, tests marked to fail, an ignored test and a benchmark.
HW_TEST(passes) { HW_ASSERT(1 + 1 == 2); }

HW_TEST(passes_with_output) {
  std::printf("printed to stdout\n");
  std::fprintf(stderr, "printed to stderr\n");
  // 16 is the length of "written to fd 1\n"; this write goes past stdio's buffer.
  static_cast<void>(::write(1, "written to fd 1\n", 16));
}

HW_TEST(fails_an_assertion) {
  std::printf("output before the failure\n");
  HW_ASSERT(2 + 2 == 5);
}

HW_TEST(fails_a_comparison) {
  const std::string frame = "abc";
  HW_ASSERT_EQ(frame.size(), 42);
}

HW_TEST(fails_with_a_message) { HW_FAIL("boom"); }

HW_TEST(throws_an_exception) { throw std::runtime_error("decoder out of range"); }

HW_TEST(crashes) {
  std::printf("about to crash\n");
  // Without the flush, the buffered line could be lost when abort() ends the process.
  std::fflush(stdout);
  std::abort();
}

HW_TEST(exits) { std::exit(3); }

// The thrown text "frame too short" holds the marker's "too short"; the failure "too long" below
// does not.
HW_TEST_SHOULD_FAIL(should_fail_and_does, "too short") {
  throw std::length_error("frame too short");
}

HW_TEST_SHOULD_FAIL(should_fail_with_any_failure) { HW_FAIL("anything"); }

HW_TEST_SHOULD_FAIL(should_fail_but_passes) {}

HW_TEST_SHOULD_FAIL(should_fail_with_other_text, "too short") { HW_FAIL("too long"); }

HW_TEST_IGNORED(ignored_test) { HW_FAIL("an ignored test ran"); }

HW_BENCH(bench_sum, bench) {
  int total = 0;
  bench.iter([&] {
    total += 1;
    hwsuite::do_not_optimize(total);
  });
}
