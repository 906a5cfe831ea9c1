#include "runner/registry.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "base/decimal.h"
#include "base/fatal_error.h"
#include "base/utf8.h"
#include "hwsuite/hwsuite.h"
#include "runner/recorder.h"

namespace hwsuite {

namespace {

// One name to sort: eight of its bytes from where the names start to differ, most
// significant first and padded with zeros (names hold no zero byte, so the padding sorts a
// shorter name first), its position in the list, and the name for when the keys tie.
struct SortItem {
  std::uint64_t key;
  std::uint32_t position;
  std::string_view name;
};

std::uint64_t key_at(std::string_view name, std::size_t offset) {
  if constexpr (std::endian::native == std::endian::little) {
    if (name.size() >= offset + 8) {
      std::uint64_t raw = 0;
      std::memcpy(&raw, name.data() + offset, sizeof raw);
      return __builtin_bswap64(raw);
    }
  }
  unsigned char bytes[8] = {};
  const std::size_t count = std::min<std::size_t>(8, name.size() - offset);
  if (count != 0) {
    std::memcpy(bytes, name.data() + offset, count);
  }
  std::uint64_t key = 0;
  for (const unsigned char byte : bytes) {
    key = (key << 8) | byte;
  }
  return key;
}

// Sorts `items` by name, stably: each run of the list (a descending one turned around,
// short ones lengthened by insertion) is merged with its neighbour until one is left. Runs
// already in order are not merged, so the list the linker lays out (each file's markers in
// reverse, the files in name order) is sorted in one pass.
void sort_items(std::vector<SortItem>& items, std::size_t offset) {
  const auto before = [offset](const SortItem& a, const SortItem& b) {
    if (a.key != b.key) {
      return a.key < b.key;
    }
    const std::size_t skip = offset + 8;
    const std::string_view rest_a = a.name.size() > skip ? a.name.substr(skip) : std::string_view();
    const std::string_view rest_b = b.name.size() > skip ? b.name.substr(skip) : std::string_view();
    return rest_a < rest_b;
  };
  constexpr std::size_t k_shortest_run = 32;
  const std::size_t count = items.size();
  std::vector<std::size_t> bounds = {0};
  std::size_t start = 0;
  while (start < count) {
    std::size_t end = start + 1;
    if (end < count && before(items[end], items[start])) {
      while (end < count && before(items[end], items[end - 1])) {
        ++end;
      }
      std::reverse(items.begin() + static_cast<std::ptrdiff_t>(start),
                   items.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
      while (end < count && !before(items[end], items[end - 1])) {
        ++end;
      }
    }
    // A short run takes the items after it in by insertion.
    const std::size_t least = std::min(count, start + k_shortest_run);
    for (; end < least; ++end) {
      SortItem item = items[end];
      std::size_t at = end;
      while (at > start && before(item, items[at - 1])) {
        items[at] = items[at - 1];
        --at;
      }
      items[at] = item;
    }
    bounds.push_back(end);
    start = end;
  }
  std::vector<SortItem> buffer;
  while (bounds.size() > 2) {
    std::vector<std::size_t> merged = {0};
    for (std::size_t i = 2; i < bounds.size(); i += 2) {
      const std::size_t low = bounds[i - 2];
      const std::size_t middle = bounds[i - 1];
      const std::size_t high = bounds[i];
      if (before(items[middle], items[middle - 1])) {
        // Only the part of the left run past the right run's first item moves.
        const auto first = std::upper_bound(items.begin() + static_cast<std::ptrdiff_t>(low),
                                            items.begin() + static_cast<std::ptrdiff_t>(middle),
                                            items[middle], before);
        buffer.assign(first, items.begin() + static_cast<std::ptrdiff_t>(middle));
        std::merge(buffer.begin(), buffer.end(),
                   items.begin() + static_cast<std::ptrdiff_t>(middle),
                   items.begin() + static_cast<std::ptrdiff_t>(high), first, before);
      }
      merged.push_back(high);
    }
    if (bounds.size() % 2 == 0) {
      merged.push_back(bounds.back());
    }
    bounds = std::move(merged);
  }
}

}  // namespace

std::vector<std::uint32_t> name_order(std::span<const std::string_view> names) {
  if (names.empty()) {
    return {};
  }
  // Where the names start to differ: the bytes before it decide nothing.
  const std::string_view first = names.front();
  std::size_t common = first.size();
  for (const std::string_view name : names) {
    std::size_t same = 0;
    const std::size_t most = std::min(common, name.size());
    while (same < most && name[same] == first[same]) {
      ++same;
    }
    common = same;
  }
  std::vector<SortItem> items(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    items[i] = SortItem{key_at(names[i], common), static_cast<std::uint32_t>(i), names[i]};
  }
  sort_items(items, common);
  std::vector<std::uint32_t> order(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    order[i] = items[i].position;
  }
  return order;
}

void sort_tests_by_name(std::vector<TestCase>& tests) {
  std::vector<std::string_view> names(tests.size());
  for (std::size_t i = 0; i < tests.size(); ++i) {
    names[i] = tests[i].name;
  }
  const std::vector<std::uint32_t> order = name_order(names);
  std::vector<TestCase> sorted;
  sorted.reserve(tests.size());
  for (const std::uint32_t position : order) {
    sorted.push_back(tests[position]);
  }
  tests = std::move(sorted);
}

void sort_tests_by_name(std::vector<const TestCase*>& tests) {
  std::vector<std::string_view> names(tests.size());
  for (std::size_t i = 0; i < tests.size(); ++i) {
    names[i] = tests[i]->name;
  }
  const std::vector<std::uint32_t> order = name_order(names);
  std::vector<const TestCase*> sorted(tests.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    sorted[i] = tests[order[i]];
  }
  tests = std::move(sorted);
}

namespace {

TestCase case_of(const detail::TestEntry& entry, std::string_view name) {
  TestCase test;
  test.name = name;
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

// Whether `text` (valid UTF-8) holds no control character (C0, DEL or C1, U+0080 to U+009F)
// and no bracket or semicolon, which delimit CMake's lists, through which CTest gets the names.
bool is_printable_label(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F || byte == '[' || byte == ']' || byte == ';') {
      return false;
    }
    // U+0080 to U+009F are the two bytes C2 80 to C2 9F.
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return false;
    }
  }
  return true;
}

// A label's text: its name, or the number it stands for. A name must be text that a report
// line, a filter and a CTest name can carry.
std::string_view label_text(const detail::CaseLabel label, const TableEntry& table,
                            unsigned long index, DecimalDigits& digits) {
  if (label.data == nullptr) {
    digits = DecimalDigits(label.size);
    return digits.view();
  }
  const std::string_view text(label.data, label.size);
  if (text.empty() || !is_valid_utf8(text) || !is_printable_label(text)) {
    const detail::TestEntry& entry = *table.entry;
    throw FatalError("element " + decimal(index) + " of the table of test \"" +
                     std::string(table.name) + "\" (" + entry.file + ":" + decimal(entry.line) +
                     ") is named \"" + escape_invalid_utf8(text) +
                     "\": a table's element needs a name of printable UTF-8 text without [, ] "
                     "or ;, or none");
  }
  return text;
}

// The label of case `index` of a table: the element's, or the two elements' of a product
// joined by "::" (in `joined`).
std::string_view case_label(const TableEntry& table, unsigned long index, DecimalDigits& digits,
                            std::string& joined) {
  const detail::TableCases& cases = *table.entry->table;
  const std::string_view first = label_text(cases.label(index), table, index, digits);
  if (cases.second_label == nullptr) {
    return first;
  }
  joined.assign(first);
  joined += "::";
  joined += label_text(cases.second_label(index), table, index, digits);
  return joined;
}

// Makes the cases of a table that a function makes, once; the number of its cases. A function
// that fails a check or throws stops the program, before any test runs.
unsigned long load_table(const TableEntry& table) {
  const detail::TestEntry& entry = *table.entry;
  begin_recording();
  unsigned long count = 0;
  try {
    count = entry.table->load();
  } catch (...) {
    record_current_exception();
  }
  const TestOutcome outcome = end_recording();
  if (outcome.verdict == Verdict::passed) {
    return count;
  }
  // The first failure, on one line: what the function threw, or its check and where it is.
  std::string what = "it skipped (" + outcome.reason + ")";
  if (!outcome.failures.empty()) {
    const FailureRecord& failure = outcome.failures.front();
    switch (failure.origin) {
      case FailureOrigin::exception:
      case FailureOrigin::foreign_exception:
      case FailureOrigin::exception_without_what: {
        // "the test threw TYPE: what()" as a test's failure says it, of the function.
        const std::string thrown = failure_text(failure);
        const std::string_view test_words = "the test ";
        what = thrown.starts_with(test_words) ? "it " + thrown.substr(test_words.size()) : thrown;
        break;
      }
      case FailureOrigin::check:
      case FailureOrigin::message:
        what = (failure.origin == FailureOrigin::check ? "a check failed: " : "") +
               failure.message + " (" + failure.file + ":" + decimal(failure.line) + ")";
        break;
    }
  }
  // One line: each line break and the indentation after it become ", ".
  std::string line;
  for (std::size_t i = 0; i < what.size(); ++i) {
    if (what[i] != '\n') {
      line += what[i];
      continue;
    }
    line += ", ";
    while (i + 1 < what.size() && what[i + 1] == ' ') {
      ++i;
    }
  }
  throw FatalError("the function that makes the cases of test \"" + std::string(table.name) +
                   "\" (" + entry.file + ":" + decimal(entry.line) + ") failed: " + line);
  return count;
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

// A filter or skip pattern as it meets the names of one table's cases, "HEAD" + "LABEL" with
// HEAD the table's name and "::": `splits` are the lengths of the pattern's beginnings that
// HEAD ends with, where a pattern can straddle the two.
struct CasePattern {
  std::string_view text;
  std::vector<std::size_t> splits;
};

CasePattern case_pattern(std::string_view head, std::string_view text) {
  CasePattern pattern{text, {}};
  for (std::size_t split = 1; split < text.size() && split <= head.size(); ++split) {
    if (head.ends_with(text.substr(0, split))) {
      pattern.splits.push_back(split);
    }
  }
  return pattern;
}

// Whether the name HEAD + `label` matches `pattern` (contains it, or is it with `exact`).
bool case_matches(std::string_view head, std::string_view label, const CasePattern& pattern,
                  bool exact) {
  if (exact) {
    return pattern.text.size() == head.size() + label.size() && pattern.text.starts_with(head) &&
           pattern.text.substr(head.size()) == label;
  }
  if (label.find(pattern.text) != std::string_view::npos) {
    return true;
  }
  return std::any_of(pattern.splits.begin(), pattern.splits.end(), [&](std::size_t split) {
    return label.starts_with(pattern.text.substr(split));
  });
}

// How the filters and skip patterns of a selection meet one table, decided from its name where
// they can be: a pattern that its name contains is in every case's name, and a whole name that
// does not start with it names none of its cases. What is left is tried on each case's label,
// without writing the case's name.
class TableFilter {
 public:
  TableFilter(std::string_view table_name, const RunOptions& options)
      : exact_(options.exact), head_(std::string(table_name) + "::") {
    // A table's cases are tests that are not ignored, nor expected to fail.
    if (!options.run_tests || options.ignored_mode == IgnoredMode::only) {
      none_ = true;
      return;
    }
    const auto in_every_name = [&](const std::string& pattern) {
      return !exact_ && head_.find(pattern) != std::string::npos;
    };
    const auto may_match = [&](const std::string& pattern) {
      return !exact_ || pattern.starts_with(head_);
    };
    if (std::any_of(options.skip.begin(), options.skip.end(), in_every_name)) {
      none_ = true;
      return;
    }
    for (const std::string& pattern : options.skip) {
      if (may_match(pattern)) {
        skips_.push_back(case_pattern(head_, pattern));
      }
    }
    if (options.filters.empty() ||
        std::any_of(options.filters.begin(), options.filters.end(), in_every_name)) {
      return;
    }
    filtered_ = true;
    for (const std::string& pattern : options.filters) {
      if (may_match(pattern)) {
        filters_.push_back(case_pattern(head_, pattern));
      }
    }
    none_ = filters_.empty();
  }

  // True when no case of the table can be kept.
  bool keeps_none() const { return none_; }
  // True when every case is kept.
  bool keeps_all() const { return !none_ && !filtered_ && skips_.empty(); }

  bool keeps(std::string_view label) const {
    const auto matches = [&](const CasePattern& pattern) {
      return case_matches(head_, label, pattern, exact_);
    };
    if (filtered_ && std::none_of(filters_.begin(), filters_.end(), matches)) {
      return false;
    }
    return std::none_of(skips_.begin(), skips_.end(), matches);
  }

 private:
  bool exact_;
  std::string head_;
  bool none_ = false;
  bool filtered_ = false;  // the filters are to be tried on each case
  std::vector<CasePattern> filters_;
  std::vector<CasePattern> skips_;
};

}  // namespace

TestRegistry::TestRegistry(std::span<const detail::TestEntry* const> entries) {
  // A marker gives its name as written and its suite: the full name of one in a suite,
  // "SUITE::NAME", is written here, all of them in one block.
  std::size_t joined_size = 0;
  bool tables = false;
  for (const detail::TestEntry* entry : entries) {
    if (entry != nullptr && entry->suite[0] != '\0') {
      joined_size += std::strlen(entry->suite) + 2 + std::strlen(entry->name);
    }
    tables = tables || (entry != nullptr && entry->table != nullptr);
  }
  if (joined_size != 0 || tables) {
    declared_ = std::make_unique<Declared>();
  }
  if (joined_size != 0) {
    declared_->suite_names = std::make_unique_for_overwrite<char[]>(joined_size);
  }
  char* next_name = declared_ ? declared_->suite_names.get() : nullptr;
  const auto full_name = [&next_name](const detail::TestEntry& entry) {
    if (entry.suite[0] == '\0') {
      return std::string_view(entry.name);
    }
    char* const name = next_name;
    next_name = std::copy(entry.suite, entry.suite + std::strlen(entry.suite), next_name);
    *next_name++ = ':';
    *next_name++ = ':';
    next_name = std::copy(entry.name, entry.name + std::strlen(entry.name), next_name);
    return std::string_view(name, static_cast<std::size_t>(next_name - name));
  };
  // The plain tests are sorted by their full names alone, then made in that order.
  std::vector<const detail::TestEntry*> plain;
  std::vector<std::string_view> names;
  plain.reserve(entries.size());
  names.reserve(entries.size());
  for (const detail::TestEntry* entry : entries) {
    if (entry == nullptr) {
      continue;
    }
    if (entry->table == nullptr) {
      plain.push_back(entry);
      names.push_back(full_name(*entry));
    } else {
      declared_->tables.push_back({entry, full_name(*entry)});
      size_ += entry->table->count;
    }
  }
  tests_.reserve(plain.size());
  for (const std::uint32_t position : name_order(names)) {
    tests_.push_back(case_of(*plain[position], names[position]));
  }
  size_ += tests_.size();
  refuse_duplicates(tests_);
}

char* TestSelection::name_space(std::size_t size) {
  if (names_.empty() || name_room_ < size) {
    const std::size_t block = std::max<std::size_t>(size, 64 * 1024);
    names_.push_back(std::make_unique<char[]>(block));
    name_next_ = names_.back().get();
    name_room_ = block;
  }
  return name_next_;
}

void TestSelection::keep_name(std::size_t size) {
  name_next_ += size;
  name_room_ -= size;
}

TestSelection TestRegistry::select(const RunOptions& options) const {
  TestSelection selection;
  for (const TestCase& test : tests_) {
    if (is_kept(test, options)) {
      selection.tests.push_back(&test);
    }
  }
  if (!declared_ || declared_->tables.empty()) {
    return selection;
  }
  for (const TableEntry& table : declared_->tables) {
    const TableFilter filter(table.name, options);
    if (filter.keeps_none()) {
      continue;
    }
    const std::string_view prefix = table.name;
    TestCase test = case_of(*table.entry, table.name);
    test.table_test = table.entry->table->run;
    unsigned long count = table.entry->table->count;
    if (table.entry->table->load != nullptr) {
      count = load_table(table);
      selection.made_cases += count;
    }
    if (filter.keeps_all()) {
      selection.cases_.reserve(selection.cases_.size() + count);
    }
    std::string joined;
    for (unsigned long index = 0; index < count; ++index) {
      DecimalDigits digits(0);
      const std::string_view label = case_label(table, index, digits, joined);
      if (!filter.keeps(label)) {
        continue;
      }
      const std::size_t size = prefix.size() + 2 + label.size();
      char* const name = selection.name_space(size);
      char* end = std::copy(prefix.begin(), prefix.end(), name);
      *end++ = ':';
      *end++ = ':';
      std::copy(label.begin(), label.end(), end);
      selection.keep_name(size);
      test.name = std::string_view(name, size);
      test.table_index = index;
      selection.cases_.push_back(test);
    }
  }
  if (selection.cases_.empty()) {
    return selection;
  }
  for (const TestCase& test : selection.cases_) {
    selection.tests.push_back(&test);
  }
  sort_tests_by_name(selection.tests);
  refuse_duplicates(selection.tests);
  return selection;
}

}  // namespace hwsuite
