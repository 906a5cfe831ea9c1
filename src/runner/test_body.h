#pragma once
// Running one test case's body in the current process, and judging what it did.

#include <optional>
#include <string>

#include "report/report_writer.h"
#include "runner/test_case.h"

namespace hwsuite {

struct BodyOutcome {
  bool passed = false;
  std::string message;  // why it failed
  std::optional<BenchFigures> bench;
};

// Runs the body of `test`: a benchmark's body is measured when `measure` is set, and runs once
// as a test otherwise. A failed check, HW_FAIL, or any exception that leaves the body fails
// it; a test that should fail passes only when its body fails, with the expected text in the
// failure when one is given.
BodyOutcome run_test_body(const TestCase& test, bool measure);

}  // namespace hwsuite
