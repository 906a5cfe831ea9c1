#pragma once
// The recorder of the test that runs in this process: every check reports its failure to it,
// and is told whether the test is to stop there.
//
// One test runs at a time in a process. begin_recording (on the thread that runs the body) and
// end_recording bracket it. Between the two, record_failure and record_skip may be called from
// any thread: from a thread the test started, a failure is kept with its text and location, and
// stop_test ends that thread rather than the test's, so that the test fails at its end and the
// run goes on. Code that checks outside a body, such as a fixture's set-up or tear-down run by
// the harness, reports through record_failure while recording is on.

#include <string>
#include <vector>

#include "report/test_outcome.h"

namespace hwsuite {

// Thrown by stop_test to end a test at a failed fatal check, at HW_FAIL or at HW_SKIP. Not a
// std::exception, so that a test's own `catch (const std::exception&)` does not stop it; a
// test that swallows it with `catch (...)` still fails, since the failure is recorded first.
class TestStop {};

// The most of one failure's message that is kept, and of all of a test's failures together;
// past it the text is cut (saying how much was dropped), and further failures are counted.
inline constexpr std::size_t k_kept_failure_bytes = std::size_t{1} << 20;

// Starts recording a test run by the calling thread, dropping anything recorded before.
void begin_recording();

// Stops recording and returns what the test did: failed when a failure was recorded (in the
// order recorded), else skipped when it skipped itself (with its reason), else passed.
TestOutcome end_recording();

// Records a failure. True when the test is to stop here: the failure is fatal. Outside a test
// (no recording) the failure is written to standard error and the process aborts, since no
// report could carry it.
bool record_failure(FailureRecord failure);

// Records that the test skips itself, with `reason` (the first skip is kept).
void record_skip(std::string reason);

// Records the exception being handled (call it in a catch) as the test's failure: its what(),
// or the note that it is not a std::exception. The harness's own stop is not one: its failure
// or skip is recorded already.
void record_current_exception();

// While one lives, the failures recorded on the thread that made it go into `failures` rather
// than the test's, and a fatal one stops with the harness's stop: for HW_CHECK_FAILS.
class DivertedFailures {
 public:
  explicit DivertedFailures(std::vector<FailureRecord>& failures);
  ~DivertedFailures();
  DivertedFailures(const DivertedFailures&) = delete;
  DivertedFailures& operator=(const DivertedFailures&) = delete;

 private:
  std::vector<FailureRecord>* before_;
};

// While one lives, a failed fatal check records its failure and lets the code go on instead of
// stopping the test: for a fixture's tear-down, which may be a destructor that cannot throw.
class ChecksGoOn {
 public:
  ChecksGoOn();
  ~ChecksGoOn();
  ChecksGoOn(const ChecksGoOn&) = delete;
  ChecksGoOn& operator=(const ChecksGoOn&) = delete;

 private:
  bool before_;
};

}  // namespace hwsuite
