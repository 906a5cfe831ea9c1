#pragma once
// TeeWriter: one run reported by two writers, e.g. standard output's format and a file.

#include "report/report_writer.h"

namespace hwsuite {

// Hands every operation to `first`, then to `second`; the first error met is returned and
// ends the operation, except that both writers always finish a run. The verdict is the first
// writer's.
class TeeWriter final : public ReportWriter {
 public:
  TeeWriter(ReportWriter& first, ReportWriter& second) : first_(first), second_(second) {}

  Expected<void, IoError> listing_start() override;
  Expected<void, IoError> test_listed(const ListedTest& test) override;
  Expected<void, IoError> listing_finish(const ListingCounts& counts) override;
  Expected<void, IoError> run_start(std::uint64_t test_count,
                                    std::optional<std::uint64_t> shuffle_seed) override;
  Expected<void, IoError> test_started(const ListedTest& test) override;
  Expected<void, IoError> failure_recorded(const ListedTest& test,
                                           const FailureRecord& failure) override;
  Expected<void, IoError> test_running_long(const ListedTest& test,
                                            const ElapsedTime& elapsed) override;
  Expected<void, IoError> test_finished(const TestResult& result) override;
  Expected<void, IoError> test_skipped(const TestResult& result) override;
  Expected<void, IoError> test_timed_out(const TestResult& result) override;
  Expected<bool, IoError> run_finish(const RunCounts& counts) override;

 private:
  ReportWriter& first_;
  ReportWriter& second_;
};

}  // namespace hwsuite
