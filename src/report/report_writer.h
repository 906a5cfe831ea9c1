#pragma once
// ReportWriter, the interface of the four report formats, and the counters they receive.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"
#include "base/io_error.h"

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

struct ListingCounts {
  std::uint64_t tests = 0;
  std::uint64_t benchmarks = 0;
  std::uint64_t ignored = 0;
};

// One test case that passed, with the output it produced.
struct Success {
  std::string name;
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
};

// One writer serves one listing or one run. The operations are called in the order
// listing_start, listing_finish for a listing and run_start, run_finish for a run; each
// returns the first I/O error its writes meet and writes nothing after it.
class ReportWriter {
 public:
  virtual ~ReportWriter() = default;

  virtual Expected<void, IoError> listing_start() = 0;
  virtual Expected<void, IoError> listing_finish(const ListingCounts& counts) = 0;
  virtual Expected<void, IoError> run_start(std::uint64_t test_count,
                                            std::optional<std::uint64_t> shuffle_seed) = 0;
  // The verdict: true when the run passed, which is exactly when `counts.failed` is 0.
  virtual Expected<bool, IoError> run_finish(const RunCounts& counts) = 0;
};

}  // namespace hwsuite
