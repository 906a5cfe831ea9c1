#pragma once
// ReportWriter, the interface of the four report formats, and the counters they receive.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"
#include "base/io_error.h"
#include "report/test_outcome.h"

namespace hwsuite {

// A duration as whole seconds and nanoseconds (below 1000000000).
struct ElapsedTime {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;

  // Whole seconds plus nanoseconds divided by 1e9, each step rounded to nearest.
  double as_seconds() const {
    return static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9;
  }
  bool operator==(const ElapsedTime&) const = default;
};

// One entry of a listing.
struct ListedTest {
  std::string_view name;  // the full name
  bool benchmark = false;
  bool ignored = false;
  std::string_view suite = {};  // empty outside a suite
};

// The figures of a measured benchmark, in picoseconds per iteration.
struct BenchFigures {
  std::uint64_t median_ps = 0;
  std::uint64_t deviation_ps = 0;  // the spread of the samples around the median
  bool operator==(const BenchFigures&) const = default;
};

// How a reported time compares with the test's time limits.
enum class TimeClass : std::uint8_t { normal, warn, critical };

// What became of one test case, as the writers report it.
// The names are views of text that outlives the run (the registry's, or a selection's).
struct TestResult {
  std::string_view name;   // the full name
  std::string_view suite;  // empty outside a suite
  bool benchmark = false;  // declared as a benchmark (measured or run once as a test)
  TestOutcome outcome;     // the verdict, the reason, the failure records
  std::string output;      // what it wrote while captured, when the report is to show it
  std::optional<ElapsedTime> exec_time;  // present when times are reported
  TimeClass time_class = TimeClass::normal;
  std::optional<BenchFigures> bench;  // present for a measured benchmark

  Verdict verdict() const { return outcome.verdict; }
  bool measured() const { return bench.has_value(); }
  // The failure message (empty unless the test failed).
  std::string message() const { return failure_message(outcome); }
};

struct ListingCounts {
  std::uint64_t tests = 0;
  std::uint64_t benchmarks = 0;
  std::uint64_t ignored = 0;
};

// One test case that passed, with the output it produced.
struct Success {
  std::string_view name;
  std::string output;
};

struct RunCounts {
  std::uint64_t total = 0;  // test cases left to run after filtering
  std::uint64_t passed = 0;
  std::uint64_t failed = 0;
  std::uint64_t ignored = 0;
  std::uint64_t measured = 0;
  std::uint64_t filtered_out = 0;  // handed in minus `total`
  std::optional<ElapsedTime> exec_time;
  bool show_output = false;  // the writers print the successes section
  std::vector<Success> successes;
  std::vector<TestResult> failures;  // in the order they finished
  // The run failed outside any test: it was interrupted, or a worker ended unclean after its
  // tests (a leak check, say).
  bool failed_outside_tests = false;
};

// The verdict of a run: no test failed, and nothing else did.
inline bool run_passed(const RunCounts& counts) {
  return counts.failed == 0 && !counts.failed_outside_tests;
}

// One writer serves one listing or one run. The operations are called in the order
// listing_start, listing_finish for a listing and run_start, run_finish for a run; each
// returns the first I/O error its writes meet and writes nothing after it.
//
// The events of one test, between run_start and run_finish: test_started, then any of
// failure_recorded and test_running_long, then exactly one of test_finished, test_skipped and
// test_timed_out (each with the whole result). Every event but the listing and run operations
// and test_finished has a default: a writer overrides only what it shows.
class ReportWriter {
 public:
  virtual ~ReportWriter() = default;

  virtual Expected<void, IoError> listing_start() = 0;
  // One call per listed test or benchmark, between listing_start and listing_finish.
  virtual Expected<void, IoError> test_listed(const ListedTest& test) = 0;
  virtual Expected<void, IoError> listing_finish(const ListingCounts& counts) = 0;
  virtual Expected<void, IoError> run_start(std::uint64_t test_count,
                                            std::optional<std::uint64_t> shuffle_seed) = 0;
  // A test is handed to be run (or, ignored, is about to be reported).
  virtual Expected<void, IoError> test_started(const ListedTest& test) {
    static_cast<void>(test);
    return {};
  }
  // One failure of a running test, in the order recorded, before its result. Nothing by
  // default: the result carries every failure again.
  virtual Expected<void, IoError> failure_recorded(const ListedTest& test,
                                                   const FailureRecord& failure) {
    static_cast<void>(test);
    static_cast<void>(failure);
    return {};
  }
  // A test has been running for `elapsed`, past the time it was expected to take. Nothing by
  // default.
  virtual Expected<void, IoError> test_running_long(const ListedTest& test,
                                                    const ElapsedTime& elapsed) {
    static_cast<void>(test);
    static_cast<void>(elapsed);
    return {};
  }
  // The result of a test that ran, passed or failed (a measured benchmark included).
  virtual Expected<void, IoError> test_finished(const TestResult& result) = 0;
  // The result of a test that was ignored or skipped itself, with the reason when it gave one;
  // by default reported as any other result.
  virtual Expected<void, IoError> test_skipped(const TestResult& result) {
    return test_finished(result);
  }
  // The result of a test stopped at its time limit; by default reported as any other result.
  virtual Expected<void, IoError> test_timed_out(const TestResult& result) {
    return test_finished(result);
  }
  // The verdict: true when the run passed, which is exactly when run_passed(counts).
  virtual Expected<bool, IoError> run_finish(const RunCounts& counts) = 0;
};

}  // namespace hwsuite
