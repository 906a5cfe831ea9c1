#include "report/json_writer.h"

#include "report/report_line.h"
#include "report/seconds_text.h"

namespace hwsuite {

std::string_view json_discovery_line() {
  return R"({ "type": "suite", "event": "discovery" })"
         "\n";
}

ReportLine json_listing_line(const ListingCounts& counts) {
  ReportLine line;
  line << R"({ "type": "suite", "event": "completed", "tests": )" << counts.tests
       << R"(, "benchmarks": )" << counts.benchmarks << R"(, "total": )"
       << counts.tests + counts.benchmarks << R"(, "ignored": )" << counts.ignored << " }\n";
  return line;
}

ReportLine json_run_started_line(std::uint64_t test_count,
                                 std::optional<std::uint64_t> shuffle_seed) {
  ReportLine line;
  line << R"({ "type": "suite", "event": "started", "test_count": )" << test_count;
  if (shuffle_seed) {
    line << R"(, "shuffle_seed": )" << *shuffle_seed;
  }
  line << " }\n";
  return line;
}

ReportLine json_run_finished_line(const RunCounts& counts) {
  ReportLine line;
  line << R"({ "type": "suite", "event": ")" << (counts.failed == 0 ? "ok" : "failed")
       << R"(", "passed": )" << counts.passed << R"(, "failed": )" << counts.failed
       << R"(, "ignored": )" << counts.ignored << R"(, "measured": )" << counts.measured
       << R"(, "filtered_out": )" << counts.filtered_out;
  if (counts.exec_time) {
    line << R"(, "exec_time": )" << shortest_seconds(*counts.exec_time);
  }
  line << " }\n";
  return line;
}

Expected<void, IoError> JsonWriter::listing_start() { return sink_.write(json_discovery_line()); }

Expected<void, IoError> JsonWriter::listing_finish(const ListingCounts& counts) {
  return sink_.write(json_listing_line(counts));
}

Expected<void, IoError> JsonWriter::run_start(std::uint64_t test_count,
                                              std::optional<std::uint64_t> shuffle_seed) {
  return sink_.write(json_run_started_line(test_count, shuffle_seed));
}

Expected<bool, IoError> JsonWriter::run_finish(const RunCounts& counts) {
  if (auto written = sink_.write(json_run_finished_line(counts)); !written) {
    return unexpected(std::move(written.error()));
  }
  return counts.failed == 0;
}

}  // namespace hwsuite
