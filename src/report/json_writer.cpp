#include "report/json_writer.h"

#include "base/decimal.h"
#include "report/seconds_text.h"

namespace hwsuite {

namespace {

// Enough for every line with the largest numbers, so that a line is built in one allocation.
constexpr std::size_t k_line_capacity = 256;

}  // namespace

std::string json_discovery_line() {
  return R"({ "type": "suite", "event": "discovery" })"
         "\n";
}

std::string json_listing_line(const ListingCounts& counts) {
  std::string line;
  line.reserve(k_line_capacity);
  line += R"({ "type": "suite", "event": "completed", "tests": )";
  line += decimal(counts.tests);
  line += R"(, "benchmarks": )";
  line += decimal(counts.benchmarks);
  line += R"(, "total": )";
  line += decimal(counts.tests + counts.benchmarks);
  line += R"(, "ignored": )";
  line += decimal(counts.ignored);
  line += " }\n";
  return line;
}

std::string json_run_started_line(std::uint64_t test_count,
                                  std::optional<std::uint64_t> shuffle_seed) {
  std::string line;
  line.reserve(k_line_capacity);
  line += R"({ "type": "suite", "event": "started", "test_count": )";
  line += decimal(test_count);
  if (shuffle_seed) {
    line += R"(, "shuffle_seed": )";
    line += decimal(*shuffle_seed);
  }
  line += " }\n";
  return line;
}

std::string json_run_finished_line(const RunCounts& counts) {
  std::string line;
  line.reserve(k_line_capacity);
  line += R"({ "type": "suite", "event": ")";
  line += counts.failed == 0 ? "ok" : "failed";
  line += R"(", "passed": )";
  line += decimal(counts.passed);
  line += R"(, "failed": )";
  line += decimal(counts.failed);
  line += R"(, "ignored": )";
  line += decimal(counts.ignored);
  line += R"(, "measured": )";
  line += decimal(counts.measured);
  line += R"(, "filtered_out": )";
  line += decimal(counts.filtered_out);
  if (counts.exec_time) {
    line += R"(, "exec_time": )";
    line += shortest_seconds(counts.exec_time->as_seconds());
  }
  line += " }\n";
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
