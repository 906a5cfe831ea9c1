#pragma once
// JsonWriter: the report as a stream of JSON objects, one line per operation.

#include <cstdint>
#include <optional>
#include <string>

#include "report/report_line.h"
#include "report/report_writer.h"
#include "terminal/output_sink.h"

namespace hwsuite {

std::string_view json_discovery_line();
ReportLine json_listing_line(const ListingCounts& counts);
ReportLine json_run_started_line(std::uint64_t test_count,
                                 std::optional<std::uint64_t> shuffle_seed);
ReportLine json_run_finished_line(const RunCounts& counts);
std::string json_test_listed_line(const ListedTest& test);
std::string json_test_started_line(const ListedTest& test);
std::string json_test_finished_line(const TestResult& result);

// `text` as the inside of a JSON string: quotes, backslashes and control characters escaped,
// and each byte that is not part of valid UTF-8 written as the code point of the same number
// (\u0080 to \u00ff), so that every line parses whatever a test printed.
void append_json_string(std::string& line, std::string_view text);

// Each line is assembled whole and handed to the sink as one write request; the writer never
// flushes (the line feed passes it on).
class JsonWriter final : public ReportWriter {
 public:
  explicit JsonWriter(OutputSink sink) : sink_(std::move(sink)) {}

  Expected<void, IoError> listing_start() override;
  Expected<void, IoError> test_listed(const ListedTest& test) override;
  Expected<void, IoError> listing_finish(const ListingCounts& counts) override;
  Expected<void, IoError> run_start(std::uint64_t test_count,
                                    std::optional<std::uint64_t> shuffle_seed) override;
  Expected<void, IoError> test_started(const ListedTest& test) override;
  Expected<void, IoError> test_finished(const TestResult& result) override;
  Expected<bool, IoError> run_finish(const RunCounts& counts) override;

 private:
  OutputSink sink_;
  std::string line_;  // the last line written, its buffer kept for the next
};

}  // namespace hwsuite
