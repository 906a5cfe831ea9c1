#pragma once
// The test cases declared in this executable with the markers of <hwsuite/hwsuite.h>.

#include <vector>

#include "runner/test_case.h"

namespace hwsuite {

// Every declared test case, sorted by name. Empty, without allocating, when none is declared.
std::vector<TestCase> registered_tests();

}  // namespace hwsuite
