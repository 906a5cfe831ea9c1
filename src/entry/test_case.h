#pragma once
// TestCase: an entry of the suite's list of test cases (empty in this build), and the filter
// that selects the entries a listing or run keeps.

#include <span>
#include <string>
#include <vector>

#include "cli/run_options.h"

namespace hwsuite {

struct TestCase {
  std::string name;
  bool ignored = false;
  bool should_fail = false;  // passes only when its code fails
  bool benchmark = false;
};

// The entries kept by the name filters (substrings, or whole names with `exact`), the skip
// patterns, the ignored mode and the exclusion of tests expected to fail, in list order.
std::vector<const TestCase*> filter_tests(std::span<const TestCase> tests,
                                          const RunOptions& options);

}  // namespace hwsuite
