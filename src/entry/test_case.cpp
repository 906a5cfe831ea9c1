/*
 * Keeps the test cases that a listing or run selects by walking the list in order and keeping each
 * entry that passes every rule in kept. The result points into the given span, so that span's
 * storage must outlive it.
 */
#include "entry/test_case.h"

#include <algorithm>

namespace hwsuite {

namespace {

bool matches(const std::string& name, const std::string& pattern, bool exact) {
  return exact ? name == pattern : name.find(pattern) != std::string::npos;
}

bool kept(const TestCase& test, const RunOptions& options) {
  const auto name_matches = [&](const std::string& pattern) {
    return matches(test.name, pattern, options.exact);
  };
  // With no filters, every name passes this step; otherwise at least one filter must match.
  if (!options.filters.empty() &&
      std::none_of(options.filters.begin(), options.filters.end(), name_matches)) {
    return false;
  }
  if (std::any_of(options.skip.begin(), options.skip.end(), name_matches)) {
    return false;
  }
  if (options.ignored_mode == IgnoredMode::only && !test.ignored) {
    return false;
  }
  if (options.exclude_should_panic && test.should_fail) {
    return false;
  }
  // A benchmark is kept only with run_benchmarks, and any other test only with run_tests.
  return test.benchmark ? options.run_benchmarks : options.run_tests;
}

}  // namespace

std::vector<const TestCase*> filter_tests(std::span<const TestCase> tests,
                                          const RunOptions& options) {
  std::vector<const TestCase*> selected;
  for (const TestCase& test : tests) {
    if (kept(test, options)) {
      selected.push_back(&test);
    }
  }
  return selected;
}

}  // namespace hwsuite
