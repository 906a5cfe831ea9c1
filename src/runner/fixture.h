#pragma once
// The fixtures' suite tear-downs, run when a process has run its tests.

#include <optional>

#include "report/test_outcome.h"

namespace hwsuite {

// Calls TearDownTestSuite() of every fixture whose tests ran in this process, the last set up
// first, each to its end. Their failures, when one failed a check or threw; nothing otherwise.
std::optional<TestOutcome> tear_down_test_suites();

}  // namespace hwsuite
