#pragma once
// The test cases declared in this executable with the markers of <hwsuite/hwsuite.h>.

#include <vector>

#include "runner/test_case.h"

namespace hwsuite {

// Sorts `tests` by name, quickly for a list made of ascending and descending runs, which is
// how the linker lays out the markers.
void sort_tests_by_name(std::vector<TestCase>& tests);

// Every declared test case, sorted by name. Empty, without allocating, when none is declared.
std::vector<TestCase> registered_tests();

}  // namespace hwsuite
