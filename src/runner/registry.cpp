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

namespace {

std::string_view name_of(const TestCase& test) { return test.name; }
std::string_view name_of(const TestCase* test) { return test->name; }

// The linker lays out the markers of one file in reverse order of declaration, so the list
// arrives as runs: each run is turned ascending, then neighbouring runs are merged until one is
// left. (A general sort degrades on this pattern.)
template <typename Test>
void sort_by_name(std::vector<Test>& tests) {
  const auto before = [](const Test& a, const Test& b) { return name_of(a) < name_of(b); };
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

}  // namespace

void sort_tests_by_name(std::vector<TestCase>& tests) { sort_by_name(tests); }

void sort_tests_by_name(std::vector<const TestCase*>& tests) { sort_by_name(tests); }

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

const TestCase& test_of(const TestCase& test) { return test; }
const TestCase& test_of(const TestCase* test) { return *test; }

// Stops the program when two of the sorted tests have one full name.
template <typename Test>
void refuse_duplicates(const std::vector<Test>& tests) {
  const auto same = std::adjacent_find(
      tests.begin(), tests.end(),
      [](const Test& a, const Test& b) { return test_of(a).name == test_of(b).name; });
  if (same != tests.end()) {
    throw FatalError("two tests are named \"" + escape_invalid_utf8(test_of(*same).name) + "\" (" +
                     location(test_of(*same)) + " and " + location(test_of(*(same + 1))) +
                     "): put one of them in another suite or rename it");
  }
}

// Whether a selection can keep a case of the table whose cases are named "PREFIX::LABEL",
// told from the prefix alone where it can be: a table's cases are plain tests, and a whole
// name given with --exact names one of them only when it starts with the prefix.
bool table_may_be_kept(std::string_view prefix, const RunOptions& options) {
  if (!options.run_tests || options.ignored_mode == IgnoredMode::only) {
    return false;
  }
  if (options.filters.empty() || !options.exact) {
    return true;
  }
  return std::any_of(options.filters.begin(), options.filters.end(), [&](const std::string& f) {
    return f.size() > prefix.size() + 2 && f.starts_with(prefix) &&
           f.compare(prefix.size(), 2, "::") == 0;
  });
}

// Writes the name of a table's case into `name`.
void case_name(std::string_view prefix, std::string_view label, std::string& name) {
  name.assign(prefix);
  name += "::";
  name += label;
}

}  // namespace

TestRegistry::TestRegistry(std::span<const detail::TestEntry* const> entries) {
  std::size_t tests = 0;
  for (const detail::TestEntry* entry : entries) {
    if (entry != nullptr && entry->table == nullptr) {
      ++tests;
    }
  }
  tests_.reserve(tests);
  for (const detail::TestEntry* entry : entries) {
    if (entry == nullptr) {
      continue;
    }
    if (entry->table == nullptr) {
      tests_.push_back(case_of(*entry));
    } else {
      tables_.push_back(entry);
      size_ += entry->table->count;
    }
  }
  size_ += tests_.size();
  sort_tests_by_name(tests_);
  refuse_duplicates(tests_);
}

TestSelection TestRegistry::select(const RunOptions& options) const {
  TestSelection selection;
  for (const TestCase& test : tests_) {
    if (is_kept(test, options)) {
      selection.tests.push_back(&test);
    }
  }
  if (tables_.empty()) {
    return selection;
  }
  // The cases kept, told by their names written into one buffer in turn; then their names are
  // written again where the selection keeps them.
  struct Kept {
    const detail::TestEntry* entry;
    unsigned long index;
  };
  std::vector<Kept> kept;
  std::size_t name_bytes = 0;
  std::string name;
  for (const detail::TestEntry* entry : tables_) {
    if (!table_may_be_kept(entry->name, options)) {
      continue;
    }
    TestCase probe = case_of(*entry);
    for (unsigned long index = 0; index < entry->table->count; ++index) {
      DecimalDigits digits(0);
      case_name(entry->name, case_label(*entry->table, *entry, index, digits), name);
      probe.name = name;
      if (is_kept(probe, options)) {
        kept.push_back({entry, index});
        name_bytes += name.size();
      }
    }
  }
  if (kept.empty()) {
    return selection;
  }
  selection.names_ = std::make_unique<char[]>(name_bytes);
  selection.cases_.reserve(kept.size());
  char* next_name = selection.names_.get();
  for (const Kept& at : kept) {
    DecimalDigits digits(0);
    case_name(at.entry->name, case_label(*at.entry->table, *at.entry, at.index, digits), name);
    TestCase& test = selection.cases_.emplace_back(case_of(*at.entry));
    test.name = std::string_view(next_name, name.size());
    next_name = std::copy(name.begin(), name.end(), next_name);
    test.table_test = at.entry->table->run;
    test.table_index = at.index;
  }
  for (const TestCase& test : selection.cases_) {
    selection.tests.push_back(&test);
  }
  sort_tests_by_name(selection.tests);
  refuse_duplicates(selection.tests);
  return selection;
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
