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
  std::sort(tests.begin(), tests.end(),
            [](const TestCase& a, const TestCase& b) { return a.name < b.name; });
  return tests;
}

}  // namespace hwsuite
