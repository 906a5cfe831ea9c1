#pragma once
// For unit tests of the harness that run on the harness: the recorder is the process's one,
// and the test that exercises it is itself being recorded by it. RecordingSetAside ends the
// running test's recording while it lives, so that what the code under test records
// (begin_recording ... end_recording, run_test_body, a run in process, a table's function)
// is its own; when it ends, the running test's recording starts again with the failures it
// had so far, in their order, and the test's later checks go on adding to them.
//
// While one lives no check of the running test may fail: a failure with no recording on ends
// the process. Keep it around the code under test only, keep what that code returns, and
// check it afterwards. A scoped context (HW_INFO, HW_CAPTURE) of the running test is still in
// force on its thread and is appended to the failures the code under test records: do not
// hold one around it. What the running test knows of its sections is not kept either: do not
// set its recording aside inside an HW_SECTION.

#include <source_location>
#include <utility>

#include "report/test_outcome.h"
#include "runner/recorder.h"

namespace hwsuite {

class RecordingSetAside {
 public:
  // `where` stands for the running test's location once its recording starts again (the
  // recorder does not tell which test runs): an exception that leaves the test afterwards is
  // reported there.
  explicit RecordingSetAside(std::source_location where = std::source_location::current())
      : where_(where), outer_(end_recording()) {}

  ~RecordingSetAside() {
    begin_recording({}, where_.file_name(), where_.line());
    for (FailureRecord& failure : outer_.failures) {
      static_cast<void>(record_failure(std::move(failure)));
    }
    if (outer_.verdict == Verdict::skipped) {
      record_skip(std::move(outer_.reason));
    }
  }

  RecordingSetAside(const RecordingSetAside&) = delete;
  RecordingSetAside& operator=(const RecordingSetAside&) = delete;

 private:
  std::source_location where_;
  TestOutcome outer_;
};

// Runs `code` with the running test's recording set aside; what it returns.
template <typename Code>
auto with_recording_set_aside(const Code& code,
                              std::source_location where = std::source_location::current()) {
  const RecordingSetAside aside(where);
  return code();
}

// What `code` records as a test of its own, run on the calling thread between begin_recording
// and end_recording (a fatal stop ends `code`), with the running test's recording set aside.
template <typename Code>
TestOutcome recorded(const Code& code,
                     std::source_location where = std::source_location::current()) {
  const RecordingSetAside aside(where);
  begin_recording();
  try {
    code();
  } catch (const TestStop&) {
  }
  return end_recording();
}

}  // namespace hwsuite
