#include "runner/registry.h"

#include <algorithm>

#include "hwsuite/hwsuite.h"

// The linker gathers the pointers that the markers place in the section "hwsuite_tests" and
// defines these two symbols around them. With no test declared the section does not exist,
// and the weak references stay null.
extern "C" {
extern const hwsuite::detail::TestEntry* const __start_hwsuite_tests[]
    __attribute__((weak, visibility("hidden")));
extern const hwsuite::detail::TestEntry* const __stop_hwsuite_tests[]
    __attribute__((weak, visibility("hidden")));
}

namespace hwsuite {

// The linker lays out the markers of one file in reverse order of declaration, so the list
// arrives as runs: each run is turned ascending, then neighbouring runs are merged until one is
// left. (A general sort degrades on this pattern.)
void sort_tests_by_name(std::vector<TestCase>& tests) {
  const auto before = [](const TestCase& a, const TestCase& b) { return a.name < b.name; };
  std::vector<std::size_t> bounds = {0};
  std::size_t start = 0;
  while (start < tests.size()) {
    std::size_t end = start + 1;
    if (end < tests.size() && before(tests[end], tests[start])) {
      while (end < tests.size() && before(tests[end], tests[end - 1])) {
        ++end;
      }
      std::reverse(tests.begin() + static_cast<std::ptrdiff_t>(start),
                   tests.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
      while (end < tests.size() && !before(tests[end], tests[end - 1])) {
        ++end;
      }
    }
    bounds.push_back(end);
    start = end;
  }
  const auto at = [&](std::size_t index) {
    return tests.begin() + static_cast<std::ptrdiff_t>(index);
  };
  while (bounds.size() > 2) {
    std::vector<std::size_t> merged = {0};
    for (std::size_t i = 2; i < bounds.size(); i += 2) {
      std::inplace_merge(at(bounds[i - 2]), at(bounds[i - 1]), at(bounds[i]), before);
      merged.push_back(bounds[i]);
    }
    if (bounds.size() % 2 == 0) {
      merged.push_back(bounds.back());
    }
    bounds = std::move(merged);
  }
}

std::vector<TestCase> registered_tests() {
  const detail::TestEntry* const* begin = __start_hwsuite_tests;
  const detail::TestEntry* const* end = __stop_hwsuite_tests;
  std::vector<TestCase> tests;
  if (begin == nullptr || end == nullptr || begin >= end) {
    return tests;
  }
  tests.reserve(static_cast<std::size_t>(end - begin));
  for (const detail::TestEntry* const* at = begin; at != end; ++at) {
    const detail::TestEntry* entry = *at;
    if (entry == nullptr) {
      continue;
    }
    TestCase test;
    test.name = entry->name;
    test.ignored = entry->kind == detail::TestKind::ignored;
    test.should_fail = entry->kind == detail::TestKind::should_fail;
    test.benchmark = entry->kind == detail::TestKind::benchmark;
    if (entry->expected_message != nullptr) {
      test.expected_message = entry->expected_message;
    }
    test.test = entry->test;
    test.bench = entry->bench;
    tests.push_back(test);
  }
  sort_tests_by_name(tests);
  return tests;
}

}  // namespace hwsuite
