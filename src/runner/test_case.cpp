/*
 * Decides which test cases a run keeps and puts the kept ones in a reproducible order.
 * filter_tests walks the list in order, asks is_kept about each entry and collects pointers into
 * the caller's span, so that span must outlive the result. shuffle_tests then permutes those
 * pointers with a generator seeded by the caller.
 */
#include "runner/test_case.h"

#include <algorithm>
#include <string>
#include <utility>

namespace hwsuite {

namespace {

// With exact only whole names match; otherwise any occurrence counts, so an empty pattern matches
// every name.
bool matches(std::string_view name, std::string_view pattern, bool exact) {
  return exact ? name == pattern : name.find(pattern) != std::string_view::npos;
}

}  // namespace

bool is_kept(const TestCase& test, const RunOptions& options) {
  const auto name_matches = [&](const std::string& pattern) {
    return matches(test.name, pattern, options.exact);
  };
  // An empty filter list keeps every name; otherwise at least one filter must match.
  if (!options.filters.empty() &&
      std::none_of(options.filters.begin(), options.filters.end(), name_matches)) {
    return false;
  }
  // Skip is checked after the filters and wins: a name matching both is dropped.
  if (std::any_of(options.skip.begin(), options.skip.end(), name_matches)) {
    return false;
  }
  // Only IgnoredMode::only removes anything here; in other modes ignored tests stay in the list.
  if (options.ignored_mode == IgnoredMode::only && !test.ignored) {
    return false;
  }
  if (options.exclude_should_panic && test.should_fail) {
    return false;
  }
  // A benchmark needs either flag, while a plain test needs run_tests.
  return test.benchmark ? options.run_benchmarks || options.run_tests : options.run_tests;
}

namespace {

// SplitMix64: a small generator whose sequence depends only on its seed.
std::uint64_t next_random(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15u;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

}  // namespace

std::vector<const TestCase*> filter_tests(std::span<const TestCase> tests,
                                          const RunOptions& options) {
  std::vector<const TestCase*> selected;
  for (const TestCase& test : tests) {
    if (is_kept(test, options)) {
      selected.push_back(&test);
    }
  }
  return selected;
}

void shuffle_tests(std::vector<const TestCase*>& tests, std::uint64_t seed) {
  std::uint64_t state = seed;
  // Shuffles from the back: with i = 3, j falls in [0, 2] and that entry moves to position 2.
  // Lists of size 0 or 1 are left unchanged.
  for (std::size_t i = tests.size(); i > 1; --i) {
    const std::size_t j = static_cast<std::size_t>(next_random(state) % i);
    std::swap(tests[i - 1], tests[j]);
  }
}

}  // namespace hwsuite
