#include "runner/registry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "base/decimal.h"
#include "base/fatal_error.h"
#include "base/utf8.h"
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

namespace {

TestCase case_of(const detail::TestEntry& entry) {
  TestCase test;
  test.name = entry.name;
  test.suite = entry.suite;
  test.file = entry.file;
  test.line = entry.line;
  test.ignored = entry.kind == detail::TestKind::ignored;
  test.should_fail = entry.kind == detail::TestKind::should_fail;
  test.benchmark = entry.kind == detail::TestKind::benchmark;
  if (entry.expected_message != nullptr) {
    test.expected_message = entry.expected_message;
  }
  test.test = entry.test;
  test.bench = entry.bench;
  test.timeout_ms = entry.timeout_ms;
  return test;
}

std::string location(const TestCase& test) {
  std::string text = std::string(test.file) + ":" + decimal(test.line);
  if (test.table_test != nullptr) {
    text += " element " + decimal(test.table_index);
  }
  return text;
}

// The label of element `index` of a table: the text of its name, or its index. A name must be
// text that a report line, a filter and a CTest name can carry.
std::string_view case_label(const detail::TableCases& table, const detail::TestEntry& entry,
                            unsigned long index, DecimalDigits& digits) {
  const detail::CaseLabel label = table.label(index);
  if (label.data == nullptr) {
    digits = DecimalDigits(index);
    return digits.view();
  }
  const std::string_view text(label.data, label.size);
  // (Brackets and semicolons delimit CMake's lists, through which CTest gets the names.)
  const bool refused = std::any_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '[' || c == ']' || c == ';';
  });
  if (text.empty() || refused || !is_valid_utf8(text)) {
    throw FatalError("element " + decimal(index) + " of the table of test \"" + entry.name +
                     "\" (" + entry.file + ":" + decimal(entry.line) + ") is named \"" +
                     escape_invalid_utf8(text) +
                     "\": a table's element needs a name of printable UTF-8 text without [, ] "
                     "or ;, or none");
  }
  return text;
}

// Stops the program when two of the sorted tests have one full name.
void refuse_duplicates(const std::vector<TestCase>& tests) {
  const auto same =
      std::adjacent_find(tests.begin(), tests.end(),
                         [](const TestCase& a, const TestCase& b) { return a.name == b.name; });
  if (same != tests.end()) {
    throw FatalError("two tests are named \"" + escape_invalid_utf8(same->name) + "\" (" +
                     location(*same) + " and " + location(*(same + 1)) +
                     "): put one of them in another suite or rename it");
  }
}

}  // namespace

TestRegistry::TestRegistry(std::span<const detail::TestEntry* const> entries) {
  std::size_t count = 0;
  std::size_t name_bytes = 0;
  for (const detail::TestEntry* entry : entries) {
    if (entry == nullptr) {
      continue;
    }
    if (entry->table == nullptr) {
      ++count;
      continue;
    }
    const std::size_t prefix = std::strlen(entry->name) + 2;
    for (unsigned long index = 0; index < entry->table->count; ++index) {
      DecimalDigits digits(0);
      name_bytes += prefix + case_label(*entry->table, *entry, index, digits).size();
    }
    count += entry->table->count;
  }
  tests_.reserve(count);
  if (name_bytes > 0) {
    names_ = std::make_unique<char[]>(name_bytes);
  }
  char* next_name = names_.get();
  for (const detail::TestEntry* entry : entries) {
    if (entry == nullptr) {
      continue;
    }
    if (entry->table == nullptr) {
      tests_.push_back(case_of(*entry));
      continue;
    }
    const std::string_view prefix = entry->name;
    for (unsigned long index = 0; index < entry->table->count; ++index) {
      DecimalDigits digits(0);
      const std::string_view label = case_label(*entry->table, *entry, index, digits);
      char* const name = next_name;
      next_name = std::copy(prefix.begin(), prefix.end(), next_name);
      *next_name++ = ':';
      *next_name++ = ':';
      next_name = std::copy(label.begin(), label.end(), next_name);
      TestCase test = case_of(*entry);
      test.name = std::string_view(name, static_cast<std::size_t>(next_name - name));
      test.table_test = entry->table->run;
      test.table_index = index;
      tests_.push_back(test);
    }
  }
  sort_tests_by_name(tests_);
  refuse_duplicates(tests_);
}

TestRegistry registered_tests() {
  const detail::TestEntry* const* begin = __start_hwsuite_tests;
  const detail::TestEntry* const* end = __stop_hwsuite_tests;
  if (begin == nullptr || end == nullptr || begin >= end) {
    return TestRegistry();
  }
  return TestRegistry(
      std::span<const detail::TestEntry* const>(begin, static_cast<std::size_t>(end - begin)));
}

}  // namespace hwsuite
