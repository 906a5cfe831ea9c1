#pragma once
// JunitWriter: the run as one JUnit XML document on a single line.

#include <cstdint>
#include <optional>
#include <string>

#include "entry/report_writer.h"
#include "report/report_line.h"
#include "terminal/output_sink.h"

namespace hwsuite {

// The testsuite start tag with the run's counts.
ReportLine junit_testsuite_tag(const RunCounts& counts);

// The declaration is written at run start, every other piece at run finish, each as a write
// request of its own; only the last piece, the line feed, passes the document on. A listing
// in this format is written by PrettyWriter, so the listing operations write nothing.
class JunitWriter final : public ReportWriter {
 public:
  explicit JunitWriter(OutputSink sink) : sink_(std::move(sink)) {}

  Expected<void, IoError> listing_start() override;
  Expected<void, IoError> listing_finish(const ListingCounts& counts) override;
  Expected<void, IoError> run_start(std::uint64_t test_count,
                                    std::optional<std::uint64_t> shuffle_seed) override;
  Expected<bool, IoError> run_finish(const RunCounts& counts) override;

 private:
  OutputSink sink_;
};

}  // namespace hwsuite
