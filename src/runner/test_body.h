#pragma once
// Running one test case's body in the current process, and judging what it did.

#include <optional>
#include <string>
#include <vector>

#include "report/report_writer.h"
#include "runner/test_case.h"

namespace hwsuite {

struct BodyOutcome {
  TestOutcome outcome;
  std::optional<BenchFigures> bench;  // for a measured benchmark that passed
};

// Runs the body of `test` with the recorder on: a benchmark's body is measured when `measure`
// is set, and runs once as a test otherwise. A failed check (fatal or not), HW_FAIL, or any
// exception that leaves the body fails it; HW_SKIP skips it. A test that should fail passes
// only when its body fails, with the expected text in the own message of one of its failures
// (the check's text, the HW_FAIL message, the exception's what()) when one is given; a skip
// is a skip whatever the test expected.
BodyOutcome run_test_body(const TestCase& test, bool measure);

// A benchmark's figures from its samples, each in nanoseconds per iteration: the median, and
// the median absolute deviation from it as the spread (a robust figure: a sample stretched by
// the scheduler moves neither), both in picoseconds per iteration. No samples: zeros.
BenchFigures summarise_samples(std::vector<double> per_iteration);

}  // namespace hwsuite
