/*
 * Checks name_order and both sort_tests_by_name overloads against the standard library's sorts on
 * many arrangements of runs, then builds TestRegistry objects from hand-made TestEntry doubles.
 * Those tests check how select expands tables into named cases, how filters, skip patterns, exact
 * matching and ignored modes meet a table's cases, and the FatalError messages for duplicate full
 * names and unusable element labels. The table doubles share the globals last_run and label, so
 * each check sets what it needs before building its registry. The last test finds this program's
 * own tests through registered_tests.
 */
#include "runner/registry.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "cli/run_options.h"
#include "hwsuite/hwsuite.h"
#include "support/recording_set_aside.h"

namespace hwsuite {
namespace {

// Every test below is named "runner::registry::" plus its own name, as the full name checked near
// the end shows.
HW_SUITE(runner::registry);

// 300 names is more than the shortest run of 32, so the shuffled and file-like orders need
// insertion and at least one round of merging.
HW_TEST(sort_tests_by_name_sorts_every_pattern_of_runs) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    // Starting at 1000 keeps every name five bytes long, so byte order equals numeric order.
    names.push_back("t" + std::to_string(1000 + i));
  }
  std::vector<std::vector<std::string>> orders;
  orders.push_back(names);                            // already sorted
  orders.emplace_back(names.rbegin(), names.rend());  // one descending run
  std::vector<std::string> files;                     // files of 7, each laid out reversed
  // Each chunk of seven is copied from reverse iterators. For start 0 it adds names[6] down to
  // names[0], which is the reversed per-file layout that sort_items handles in one pass.
  for (std::size_t start = 0; start < names.size(); start += 7) {
    const std::size_t end = std::min(names.size(), start + 7);
    files.insert(files.end(), names.rend() - static_cast<std::ptrdiff_t>(end),
                 names.rend() - static_cast<std::ptrdiff_t>(start));
  }
  orders.push_back(files);
  std::vector<std::string> shuffled = names;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  orders.push_back(shuffled);
  // Only names are compared here, so duplicates check that equal keys end up adjacent and in
  // order, not which one comes first.
  orders.push_back({"b", "a", "a", "c"});  // equal names stay together
  // An empty list takes name_order's early return.
  orders.push_back({});
  for (const auto& order : orders) {
    std::vector<TestCase> tests(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      tests[i].name = order[i];
    }
    sort_tests_by_name(tests);
    std::vector<std::string> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> got;
    for (const TestCase& test : tests) {
      got.emplace_back(test.name);
    }
    HW_CHECK_EQ(got, sorted);
  }
}

// name_order against a stable sort of the positions, on lists whose names share long
// beginnings, differ past the eight bytes the sort compares at once, are beginnings of one
// another, repeat, and carry bytes above 0x7F, in many orders.
HW_TEST(name_order_is_the_stable_order_of_the_bytes_for_every_order) {
  // 7 and 40 share no factor, so i * 7 % 40 visits each of 0 to 39 once: case_1000 to case_1039,
  // scrambled.
  std::vector<std::string> pool;
  for (int i = 0; i < 40; ++i) {
    pool.push_back("suite::case_" + std::to_string(1000 + i * 7 % 40));
  }
  // "suite::cas" makes the shared beginning 10 bytes. The 28-byte names tie on the eight key bytes
  // from offset 10 and are decided by the tail compare. "\xc3\xa9" checks unsigned bytes, and the
  // three extra case_1000 (four with the pool's own) check stability.
  for (const char* name : {"suite::case_", "suite::case_1", "suite::case_10", "suite::case_1000",
                           "suite::case_100000000000000a", "suite::case_100000000000000b",
                           "suite::case_100000000000000", "suite::case_\xc3\xa9", "suite::case_z",
                           "suite::case_Z", "suite::cas", "suite::case_1000", "suite::case_1000"}) {
    pool.emplace_back(name);
  }
  std::vector<std::vector<std::string>> orders;
  orders.push_back(pool);
  std::vector<std::string> sorted = pool;
  std::sort(sorted.begin(), sorted.end());
  orders.push_back(sorted);
  orders.emplace_back(sorted.rbegin(), sorted.rend());
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    std::vector<std::string> shuffled = pool;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
    orders.push_back(shuffled);
  }
  // Runs in order one after another, and the runs themselves out of order.
  std::vector<std::string> runs;
  // Each chunk of five is inserted at the front, so ascending runs follow one another in
  // descending order: every adjacent pair of runs needs a real merge.
  for (std::size_t start = 0; start < sorted.size(); start += 5) {
    const auto end = std::min(sorted.size(), start + 5);
    runs.insert(runs.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(start),
                sorted.begin() + static_cast<std::ptrdiff_t>(end));
  }
  orders.push_back(runs);
  orders.push_back({"b", "a"});
  orders.push_back({"same", "same", "same"});
  orders.push_back({"only"});
  // A zero-length name makes the shared beginning zero, and key_at then copies nothing and gives
  // key 0. The two "" must come back as positions 0 then 2.
  orders.push_back({"", "a", ""});
  // Many names, so that the runs are merged several times over.
  std::vector<std::string> many;
  std::mt19937 random(11);
  for (int i = 0; i < 3000; ++i) {
    // 3000 names drawn from 500 values give many duplicates and about a hundred runs, so the merge
    // loop halves the bounds several times, including rounds with an odd run carried over.
    many.push_back("t::" + std::to_string(random() % 500) + "::x");
  }
  orders.push_back(many);
  for (const auto& order : orders) {
    HW_INFO(order.size(), " names");
    const std::vector<std::string_view> names(order.begin(), order.end());
    std::vector<std::uint32_t> expected(names.size());
    for (std::uint32_t i = 0; i < expected.size(); ++i) {
      expected[i] = i;
    }
    // string_view's operator< orders char by char_traits<char>, which compares as unsigned char,
    // the same order name_order uses. stable_sort keeps equal names in list position order.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return names[a] < names[b]; });
    HW_CHECK_EQ(name_order(names), expected);
  }
}

// Tables of test doubles: the labels of their elements, and the index each run received.
const char* const k_labels[] = {"http", nullptr, "zero"};
// Set by run_case; its starting value is not an index of the three-element table.
unsigned long last_run = 99;
void run_case(unsigned long index) { last_run = index; }
// A null label carries the element's index as its size, which label_text turns into decimal
// digits: element 1 is named "1".
detail::CaseLabel label_of_case(unsigned long index) {
  const char* label = k_labels[index];
  return {label, label == nullptr ? index : std::char_traits<char>::length(label)};
}
void plain_body() {}

// Every double is in file "t.cpp". A table entry gets no test function of its own, and a plain one
// runs the empty plain_body.
detail::TestEntry entry(const char* name, const char* suite, int line,
                        const detail::TableCases* table = nullptr,
                        detail::TestKind kind = detail::TestKind::test) {
  return {name,    suite, "t.cpp", line, kind, nullptr, table == nullptr ? &plain_body : nullptr,
          nullptr, table, 0};
}

struct Listed {
  std::string name;
  std::string suite;
  int line;
  unsigned long index;
  bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& test) {
  return out << "{\"" << test.name << "\" in \"" << test.suite << "\" at line " << test.line
             << ", element " << test.index << "}";
}

// Copies names into std::string so the result can be compared after the selection is gone.
std::vector<Listed> listed(const TestSelection& selection) {
  std::vector<Listed> result;
  for (const TestCase* test : selection.tests) {
    result.push_back(
        {std::string(test->name), std::string(test->suite), test->line, test->table_index});
  }
  return result;
}

RunOptions filtered(std::vector<std::string> filters, bool exact = false,
                    std::vector<std::string> skip = {}) {
  RunOptions options;
  options.filters = std::move(filters);
  options.exact = exact;
  options.skip = std::move(skip);
  return options;
}

RunOptions with_ignored(IgnoredMode mode, std::vector<std::string> filters = {}) {
  RunOptions options = filtered(std::move(filters));
  options.ignored_mode = mode;
  return options;
}

// Both stages can throw. The constructor refuses duplicate markers, and select refuses duplicates
// among the sorted cases, bad labels and failing case-making functions. `entries` is held by
// value, so the pointers stay valid for the whole call.
std::string refusal(std::vector<detail::TestEntry> entries,
                    const RunOptions& options = RunOptions()) {
  std::vector<const detail::TestEntry*> pointers;
  for (const detail::TestEntry& e : entries) {
    pointers.push_back(&e);
  }
  try {
    TestRegistry registry(pointers);
    static_cast<void>(registry.select(options));
  } catch (const FatalError& error) {
    return error.message();
  }
  return "(accepted)";
}

// Builds four plain entries and one three-element table whose load is null, so the table's count
// is used without calling a function.
HW_TEST(test_registry_expands_the_tables_a_selection_keeps_into_cases_named_by_label_or_index) {
  const detail::TableCases ports{3, &run_case, &label_of_case, nullptr, nullptr};
  const detail::TestEntry entries[] = {
      entry("pushes", "ring", 1),
      entry("parses_port", "ring", 2, &ports),
      entry("alone", "", 3),
      entry("pushes", "codec::ini", 4),
      entry("needs_rig", "ring", 5, nullptr, detail::TestKind::ignored),
  };
  // The linker lays out a file's markers in reverse.
  const detail::TestEntry* const pointers[] = {&entries[4], &entries[3], &entries[2],
                                               &entries[1], &entries[0], nullptr};
  // The trailing nullptr is skipped by the constructor.
  const TestRegistry registry(pointers);
  // 7 = four plain tests plus the table's three elements.
  HW_CHECK_EQ(registry.size(), 7u);
  // "1" (0x31) sorts before "http", so element 1 precedes element 0.
  const std::vector<Listed> all = {{"alone", "", 3, 0},
                                   {"codec::ini::pushes", "codec::ini", 4, 0},
                                   {"ring::needs_rig", "ring", 5, 0},
                                   {"ring::parses_port::1", "ring", 2, 1},
                                   {"ring::parses_port::http", "ring", 2, 0},
                                   {"ring::parses_port::zero", "ring", 2, 2},
                                   {"ring::pushes", "ring", 1, 0}};
  const TestSelection selection = registry.select(RunOptions());
  HW_CHECK_EQ(listed(selection), all);
  // A table case passes its own table_index to run_case, so last_run must equal it after each run.
  for (const TestCase* test : selection.tests) {
    test->run_test();
    if (test->table_test != nullptr) {
      HW_CHECK_EQ(last_run, test->table_index, test->name);
    }
  }
  // The names live as long as the selection, wherever it is moved.
  TestSelection moved = registry.select(RunOptions());
  const TestSelection kept = std::move(moved);
  HW_CHECK_EQ(listed(kept), all);

  struct Case {
    RunOptions options;
    std::vector<std::string> names;
  };
  // Worked case for "t::1": the head "ring::parses_port::" ends with the pattern's first three
  // bytes "t::", so split 3 is stored and label "1" matches by starting with "1". "s_port::" lies
  // inside the head and so keeps every case, while skip ":z" straddles at split 1 and drops
  // "zero".
  const Case cases[] = {
      {filtered({"ring::"}),
       {"ring::needs_rig", "ring::parses_port::1", "ring::parses_port::http",
        "ring::parses_port::zero", "ring::pushes"}},
      {filtered({"port::z", "alone"}), {"alone", "ring::parses_port::zero"}},
      {filtered({"t::1"}), {"ring::parses_port::1"}},
      {filtered({"ring::parses_port::http", "alone"}, true), {"alone", "ring::parses_port::http"}},
      {filtered({"ring::parses_port"}, true), {}},
      {filtered({"ring::parses_port::"}, true), {}},
      {filtered({}, false, {"http", "codec"}),
       {"alone", "ring::needs_rig", "ring::parses_port::1", "ring::parses_port::zero",
        "ring::pushes"}},
      {filtered({}, false, {"port"}),
       {"alone", "codec::ini::pushes", "ring::needs_rig", "ring::pushes"}},
      {filtered({"tt"}), {"ring::parses_port::http"}},
      {filtered({"::ht", "rt::1"}), {"ring::parses_port::1", "ring::parses_port::http"}},
      {filtered({"s_port::"}, false, {":z"}), {"ring::parses_port::1", "ring::parses_port::http"}},
      {filtered({}, true, {"ring::parses_port::zero", "ring::pushes"}),
       {"alone", "codec::ini::pushes", "ring::needs_rig", "ring::parses_port::1",
        "ring::parses_port::http"}},
      // A table's cases are never ignored: only the ignored test, whatever the filters.
      {with_ignored(IgnoredMode::only), {"ring::needs_rig"}},
      {with_ignored(IgnoredMode::only, {"ring::"}), {"ring::needs_rig"}},
      {with_ignored(IgnoredMode::only, {"port"}), {}},
      {with_ignored(IgnoredMode::include, {"ring::"}),
       {"ring::needs_rig", "ring::parses_port::1", "ring::parses_port::http",
        "ring::parses_port::zero", "ring::pushes"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const TestCase* test : registry.select(c.options).tests) {
      names.emplace_back(test->name);
    }
    HW_CHECK_EQ(names, c.names);
  }
}

// Covers all three places a clash can arise: two markers, two elements of one table, and a table
// case against a suite's test.
HW_TEST(test_registry_refuses_two_tests_of_one_full_name) {
  const detail::TableCases ports{3, &run_case, &label_of_case, nullptr, nullptr};
  // Every element is labelled "same", so elements 0 and 1 are both "t::same".
  const detail::TableCases twice{2, &run_case,
                                 [](unsigned long) {
                                   return detail::CaseLabel{"same", 4};
                                 },
                                 nullptr, nullptr};
  struct Case {
    const char* what;
    std::vector<detail::TestEntry> entries;
    std::string message;
  };
  const Case cases[] = {
      {"two markers",
       {entry("pushes", "ring", 10), entry("a", "", 11), entry("pushes", "ring", 12)},
       "two tests are named \"ring::pushes\" (t.cpp:10 and t.cpp:12): put one of them in "
       "another suite or rename it"},
      {"two elements of one name",
       {entry("t", "", 5, &twice)},
       "two tests are named \"t::same\" (t.cpp:5 element 0 and t.cpp:5 element 1): put one of "
       "them in another suite or rename it"},
      {"a table's case and a test of a suite",
       {entry("http", "ring", 7), entry("ring", "", 8, &ports)},
       "two tests are named \"ring::http\" (t.cpp:7 and t.cpp:8 element 0): put one of them in "
       "another suite or rename it"},
  };
  for (const Case& c : cases) {
    HW_CHECK_EQ(refusal(c.entries), c.message, c.what);
  }
  HW_CHECK_EQ(refusal({entry("pushes", "ring", 10), entry("pushes", "codec", 12)}), "(accepted)");
}

// `label` is static so the captureless lambda, which must convert to a function pointer, can read
// the value each case sets.
HW_TEST(test_registry_refuses_an_element_name_that_cannot_name_a_test) {
  static const char* label = "";
  const detail::TableCases table{1, &run_case,
                                 [](unsigned long) {
                                   return detail::CaseLabel{label, std::strlen(label)};
                                 },
                                 nullptr, nullptr};
  // Each pair holds a label and how it must appear in the message. Bracket and semicolon labels
  // are refused although they stay unescaped.
  const std::pair<const char*, std::string> cases[] = {{"", ""},
                                                       {"two\nlines", "two\\x0alines"},
                                                       {"bell\a", "bell\\x07"},
                                                       {"\xff", "\\xff"},
                                                       {"next\xc2\x85line", "next\\xc2\\x85line"},
                                                       {"\xc2\x80", "\\xc2\\x80"},
                                                       {"\xc2\x9f", "\\xc2\\x9f"},
                                                       {"[::1]", "[::1]"},
                                                       {"a;b", "a;b"}};
  for (const auto& [text, shown] : cases) {
    label = text;
    HW_CHECK_EQ(
        refusal({entry("parses_port", "ring", 3, &table)}),
        "element 0 of the table of test \"ring::parses_port\" (t.cpp:3) is named \"" + shown +
            "\": a table's element needs a name of printable UTF-8 text without [, ] or ;, or "
            "none",
        shown);
  }
  // The neighbours of the C1 controls are printable: U+007E, U+00A0, U+00BF.
  for (const char* text : {"é, spaces and (other) marks: \\ \" ==", "~", "\xc2\xa0", "\xc2\xbf"}) {
    label = text;
    HW_CHECK_EQ(refusal({entry("t", "", 3, &table)}), "(accepted)", text);
  }
  // A table that the selection leaves out is not looked at.
  label = "";
  // With exact matching, "u" does not start with "t::", so the table keeps none and its empty
  // label is never read.
  HW_CHECK_EQ(refusal({entry("t", "", 3, &table), entry("u", "", 4)}, filtered({"u"}, true)),
              "(accepted)");
}

// The program's own tests: the registry finds them in the executable, this one among them,
// with its suite and its marker's line.
constexpr int k_registered_line = __LINE__ + 1;
HW_TEST(registered_tests_are_the_unit_test_programs_own) {
  const TestRegistry registry = registered_tests();
  const char* const name = "runner::registry::registered_tests_are_the_unit_test_programs_own";
  // Selecting every test makes the cases of the tables made by functions, which the harness
  // does with the recorder.
  const TestSelection all = with_recording_set_aside([&] { return registry.select(RunOptions()); });
  // size() leaves out cases made by functions and made_cases adds them back, so the two sum to
  // every kept test.
  HW_CHECK_EQ(all.tests.size(), registry.size() + all.made_cases);
  std::vector<Listed> found;
  for (const TestCase* test : all.tests) {
    if (test->name == name) {
      found.push_back(
          {std::string(test->name), std::string(test->suite), test->line, test->table_index});
    }
  }
  const std::vector<Listed> this_test = {{name, "runner::registry", k_registered_line, 0}};
  HW_CHECK_EQ(found, this_test);
  // An exact filter naming the full name must select only this test.
  HW_CHECK_EQ(listed(registry.select(filtered({name}, true))), this_test);
}

}  // namespace
}  // namespace hwsuite
