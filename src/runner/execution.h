#pragma once
// Running the selected test cases: in worker processes (isolated, output captured per test),
// or inside the harness's own process.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/expected.h"
#include "base/io_error.h"
#include "report/report_writer.h"
#include "runner/test_case.h"

namespace hwsuite {

class InProcessCapture;

struct ExecutionSettings {
  std::size_t threads = 1;  // worker processes at most
  bool capture = true;      // capture each test's standard output and standard error
  // Hand over the captured output of a test that passed (the report shows it); a failed
  // test's always is.
  bool passed_output = true;
  bool in_process = false;  // run in this process, one test at a time
  bool fail_fast = false;   // start no test after the first failure
  bool measure_benchmarks = false;
  // Limits, in nanoseconds, at which a test running in a worker is stopped and fails: the
  // critical limit (--ensure-time) and the time-out (HWSUITE_TEST_TIMEOUT).
  std::optional<std::uint64_t> critical_limit;
  std::optional<std::uint64_t> timeout;
  // How long a test runs before it is named as running long, once.
  std::optional<std::uint64_t> notice_after;
  // Readable once the run is interrupted: the workers are stopped, the tests they were
  // running fail, and nothing more starts. -1: never.
  int interrupt_descriptor = -1;
  // In process, with capture: the capture that keeps the tests' output apart from the
  // harness's, when the caller holds one for longer than the execution (for the rest of its
  // report); else the execution holds one while it runs.
  InProcessCapture* in_process_capture = nullptr;
};

// What became of one test, as the executor saw it.
struct Execution {
  TestOutcome outcome;  // the verdict, the reason, the failures recorded
  std::string output;   // what it wrote while captured
  std::uint64_t nanoseconds = 0;
  std::optional<BenchFigures> bench;
};

// What the executor reports as it goes; an error from either call ends the execution, which
// then returns it.
class ExecutionEvents {
 public:
  virtual ~ExecutionEvents() = default;
  // `tests[index]` starts running (in its worker, or in process).
  virtual Expected<void, IoError> started(std::size_t index) = 0;
  virtual Expected<void, IoError> finished(std::size_t index, Execution execution) = 0;
  // A worker ended after its tests, through the exit path: `failure` says how when it did not
  // end clean (a non-zero exit status, as a leak check's, or a signal), which fails the run;
  // `last` is the last test it ran; `output` is what it wrote as it ended.
  virtual Expected<void, IoError> worker_exited(std::optional<std::size_t> last,
                                                std::optional<std::string> failure,
                                                std::string output) {
    static_cast<void>(last);
    static_cast<void>(failure);
    static_cast<void>(output);
    return {};
  }
  // In process, after the tests: a fixture's TearDownTestSuite() failed, as `failure` says;
  // this fails the run.
  virtual Expected<void, IoError> suite_tear_down_failed(std::string failure) {
    static_cast<void>(failure);
    return {};
  }
  // `tests[index]` has been running for `nanoseconds`, past the notice time; said once.
  virtual Expected<void, IoError> running_long(std::size_t index, std::uint64_t nanoseconds) {
    static_cast<void>(index);
    static_cast<void>(nanoseconds);
    return {};
  }
};

// The most of a test's captured output and of its failure message that is kept; past it the
// text is cut and says how much was dropped.
inline constexpr std::size_t k_kept_output_bytes = std::size_t{1} << 20;

// `text`, which was `full_size` bytes long, cut to k_kept_output_bytes with a note of how
// much was dropped.
void keep_bounded(std::string& text, std::uint64_t full_size);
// That note, for a text of `full_size` bytes (more than k_kept_output_bytes).
std::string cut_note(std::uint64_t full_size);

// Runs `tests` in their order, reporting each through `events`. In worker processes a test
// that crashes, calls exit or corrupts its worker fails alone, with the cause, and the others
// go on; in process, such a test ends the harness.
Expected<void, IoError> execute_tests(std::span<const TestCase* const> tests,
                                      const ExecutionSettings& settings, ExecutionEvents& events);

}  // namespace hwsuite
