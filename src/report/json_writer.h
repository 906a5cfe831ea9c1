#pragma once
// JsonWriter: the report as a stream of JSON objects, one line per operation.

#include <cstdint>
#include <optional>
#include <string>

#include "entry/report_writer.h"
#include "report/report_line.h"
#include "terminal/output_sink.h"

namespace hwsuite {

std::string_view json_discovery_line();
ReportLine json_listing_line(const ListingCounts& counts);
ReportLine json_run_started_line(std::uint64_t test_count,
                                 std::optional<std::uint64_t> shuffle_seed);
ReportLine json_run_finished_line(const RunCounts& counts);

// Each line is assembled whole and handed to the sink as one write request; the writer never
// flushes (the line feed passes it on).
class JsonWriter final : public ReportWriter {
 public:
  explicit JsonWriter(OutputSink sink) : sink_(std::move(sink)) {}

  Expected<void, IoError> listing_start() override;
  Expected<void, IoError> listing_finish(const ListingCounts& counts) override;
  Expected<void, IoError> run_start(std::uint64_t test_count,
                                    std::optional<std::uint64_t> shuffle_seed) override;
  Expected<bool, IoError> run_finish(const RunCounts& counts) override;

 private:
  OutputSink sink_;
};

}  // namespace hwsuite
