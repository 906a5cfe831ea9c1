#pragma once
// The test cases declared in this executable with the markers of <hwsuite/hwsuite.h>.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "cli/run_options.h"
#include "runner/test_case.h"

namespace hwsuite {

namespace detail {
struct TestEntry;
}

// A declared table of cases and its full name.
struct TableEntry {
  const detail::TestEntry* entry;
  std::string_view name;
};

// The positions of `names` in name order (bytes compared as unsigned), equal names in their
// order in the list: in one pass for a list made of ascending and descending runs in order,
// which is how the linker lays out the markers, and otherwise as a merge of runs, comparing
// eight bytes at a time from where the names start to differ.
std::vector<std::uint32_t> name_order(std::span<const std::string_view> names);

// Sorts `tests` by name, stably.
void sort_tests_by_name(std::vector<TestCase>& tests);
void sort_tests_by_name(std::vector<const TestCase*>& tests);

// The tests that a listing or a run selected, in name order. It holds the cases of tables
// (and their names) that the selection made.
class TestSelection {
 public:
  std::vector<const TestCase*> tests;
  // The cases of the tables that functions made for this selection, kept or not: a registry's
  // size does not count them.
  std::size_t made_cases = 0;

 private:
  friend class TestRegistry;
  // Room for a name of `size` bytes where the names are kept, and keeping what was written.
  char* name_space(std::size_t size);
  void keep_name(std::size_t size);

  std::vector<TestCase> cases_;
  std::vector<std::unique_ptr<char[]>> names_;  // blocks of names, which never move
  char* name_next_ = nullptr;
  std::size_t name_room_ = 0;
};

// The declared tests: one per marker, and the tables, whose cases (one per element) are made
// only when a selection keeps them, so that a table costs nothing to a run that selects none
// of it.
class TestRegistry {
 public:
  TestRegistry() = default;

  // Sorts the declarations. Throws FatalError, before any test runs, when two markers declare
  // one full name.
  explicit TestRegistry(std::span<const detail::TestEntry* const> entries);

  // The number of tests, each table's cases counted but those of tables that functions make.
  std::size_t size() const { return size_; }

  // The tests that `options` keeps (see is_kept), in name order; it calls the functions that
  // make the kept tables' cases. Throws FatalError when two of them have one full name, when a
  // kept table's element has a name that cannot be a test's, or when a function that makes a
  // table's cases fails a check or throws.
  TestSelection select(const RunOptions& options) const;

 private:
  // What only some programs declare: tables, and markers in a suite, whose full names are
  // written here. A program of plain tests (and the empty one) has none of it to set up or
  // free.
  struct Declared {
    std::vector<TableEntry> tables;       // the declared tables
    std::unique_ptr<char[]> suite_names;  // the full names of the markers in a suite
  };

  std::vector<TestCase> tests_;  // the declared tests, sorted by name
  std::unique_ptr<Declared> declared_;
  std::size_t size_ = 0;
};

// Every declared test case. Empty, without allocating, when none is declared.
TestRegistry registered_tests();

}  // namespace hwsuite
