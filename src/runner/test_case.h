#pragma once
// TestCase: an entry of the suite's list of test cases, and the filter that selects the
// entries a listing or run keeps.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cli/run_options.h"

namespace hwsuite {

class Bencher;

struct TestCase {
  std::string_view name;   // the full name: "SUITE::NAME", "NAME::LABEL" for a table's case
  std::string_view suite;  // empty outside a suite
  std::string_view file;   // where the marker is
  int line = 0;
  bool ignored = false;
  bool should_fail = false;  // passes only when its code fails
  bool benchmark = false;
  // For a test that should fail: the text its failure must contain, when one is given.
  std::optional<std::string_view> expected_message;
  void (*test)() = nullptr;           // the body of a test
  void (*bench)(Bencher&) = nullptr;  // the body of a benchmark
  // A table's case: the body runs on element `table_index`.
  void (*table_test)(unsigned long) = nullptr;
  unsigned long table_index = 0;
  std::uint64_t timeout_ms = 0;  // the test's own time limit (0: none)

  // Runs the body of a test (not of a benchmark).
  void run_test() const {
    if (table_test != nullptr) {
      table_test(table_index);
    } else {
      test();
    }
  }
};

// Whether the name filters (substrings, or whole names with `exact`), the skip patterns, the
// ignored mode, the exclusion of tests expected to fail and the choice of tests and benchmarks
// keep `test`.
bool is_kept(const TestCase& test, const RunOptions& options);

// The entries kept by the name filters (substrings, or whole names with `exact`), the skip
// patterns, the ignored mode, the exclusion of tests expected to fail, and the choice of tests
// and benchmarks, in list order. A benchmark is kept when benchmarks are run, and also in a
// run of tests, where its body runs once as a test.
std::vector<const TestCase*> filter_tests(std::span<const TestCase> tests,
                                          const RunOptions& options);

// Puts `tests` in the order that `seed` gives: the same seed gives the same order.
void shuffle_tests(std::vector<const TestCase*>& tests, std::uint64_t seed);

}  // namespace hwsuite
