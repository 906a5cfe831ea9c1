#pragma once
// The test cases declared in this executable with the markers of <hwsuite/hwsuite.h>.

#include <memory>
#include <span>
#include <vector>

#include "runner/test_case.h"

namespace hwsuite {

namespace detail {
struct TestEntry;
}

// Sorts `tests` by name, quickly for a list made of ascending and descending runs, which is
// how the linker lays out the markers.
void sort_tests_by_name(std::vector<TestCase>& tests);

// The test cases of a list of declarations, sorted by full name: one per marker, and one per
// element of each table, whose names the registry holds.
class TestRegistry {
 public:
  TestRegistry() = default;

  // Expands the tables and sorts. Throws FatalError, before any test runs, when two tests have
  // one full name or a table's element has a name that cannot be a test's.
  explicit TestRegistry(std::span<const detail::TestEntry* const> entries);

  std::span<const TestCase> tests() const { return tests_; }

 private:
  std::vector<TestCase> tests_;
  std::unique_ptr<char[]> names_;  // the names of the tables' cases
};

// Every declared test case. Empty, without allocating, when none is declared.
TestRegistry registered_tests();

}  // namespace hwsuite
