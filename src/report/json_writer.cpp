#include "report/json_writer.h"

#include "report/decimal.h"
#include "report/seconds_text.h"

namespace hwsuite {

std::string json_discovery_line() {
  return R"({ "type": "suite", "event": "discovery" })"
         "\n";
}

std::string json_listing_line(const ListingCounts& counts) {
  return R"({ "type": "suite", "event": "completed", "tests": )" + decimal(counts.tests) +
         R"(, "benchmarks": )" + decimal(counts.benchmarks) + R"(, "total": )" +
         decimal(counts.tests + counts.benchmarks) + R"(, "ignored": )" + decimal(counts.ignored) +
         " }\n";
}

std::string json_run_started_line(std::uint64_t test_count,
                                  std::optional<std::uint64_t> shuffle_seed) {
  std::string line =
      R"({ "type": "suite", "event": "started", "test_count": )" + decimal(test_count);
  if (shuffle_seed) {
    line += R"(, "shuffle_seed": )" + decimal(*shuffle_seed);
  }
  return line + " }\n";
}

std::string json_run_finished_line(const RunCounts& counts) {
  std::string line = R"({ "type": "suite", "event": ")";
  line += counts.failed == 0 ? "ok" : "failed";
  line += R"(", "passed": )" + decimal(counts.passed) + R"(, "failed": )" + decimal(counts.failed) +
          R"(, "ignored": )" + decimal(counts.ignored) + R"(, "measured": )" +
          decimal(counts.measured) + R"(, "filtered_out": )" + decimal(counts.filtered_out);
  if (counts.exec_time) {
    line += R"(, "exec_time": )" + shortest_seconds(counts.exec_time->as_seconds());
  }
  return line + " }\n";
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
