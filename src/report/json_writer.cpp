/*
 * Builds the newline-terminated JSON objects of the machine-readable report, one object per event,
 * and JsonWriter passes each finished line to its sink as one write. Suite-level lines (discovery,
 * listing counts, run start and run finish) hold only fixed text and numbers, so they are built in
 * fixed-size ReportLine buffers. Per-test lines carry names, messages and captured output of any
 * length, so they are built in std::string and every such text goes through append_json_string.
 * The free json_test_* functions and the JsonWriter methods call the same builders in the
 * anonymous namespace, so both produce the same bytes.
 */
#include "report/json_writer.h"

#include "base/decimal.h"
#include "base/utf8.h"
#include "report/bench_text.h"
#include "report/report_line.h"
#include "report/seconds_text.h"

namespace hwsuite {

std::string_view json_discovery_line() {
  // A constant literal, so it is returned as a view of static storage and needs no buffer.
  return R"({ "type": "suite", "event": "discovery" })"
         "\n";
}

ReportLine json_listing_line(const ListingCounts& counts) {
  ReportLine line;
  // "total" is tests plus benchmarks, and ignored entries are not subtracted from it: 3 tests, 2
  // benchmarks and 1 ignored give "total": 5, "ignored": 1.
  line << R"({ "type": "suite", "event": "completed", "tests": )" << counts.tests
       << R"(, "benchmarks": )" << counts.benchmarks << R"(, "total": )"
       << counts.tests + counts.benchmarks << R"(, "ignored": )" << counts.ignored << " }\n";
  return line;
}

ReportLine json_run_started_line(std::uint64_t test_count,
                                 std::optional<std::uint64_t> shuffle_seed) {
  ReportLine line;
  line << R"({ "type": "suite", "event": "started", "test_count": )" << test_count;
  // Without a seed the key is left out entirely instead of being written as null.
  if (shuffle_seed) {
    line << R"(, "shuffle_seed": )" << *shuffle_seed;
  }
  line << " }\n";
  return line;
}

ReportLine json_run_finished_line(const RunCounts& counts) {
  ReportLine line;
  // The event follows run_passed, so a run with zero failed tests still reads "failed" when
  // failed_outside_tests is set.
  line << R"({ "type": "suite", "event": ")" << (run_passed(counts) ? "ok" : "failed")
       << R"(", "passed": )" << counts.passed << R"(, "failed": )" << counts.failed
       << R"(, "ignored": )" << counts.ignored << R"(, "measured": )" << counts.measured
       << R"(, "filtered_out": )" << counts.filtered_out;
  if (counts.exec_time) {
    // This picks the ElapsedTime overload: under one second it prints the nanoseconds' own digits
    // with trailing zeros dropped, so 250000000 ns gives 0.25, and zero gives 0.
    line << R"(, "exec_time": )" << shortest_seconds(*counts.exec_time);
  }
  line << " }\n";
  return line;
}

void append_json_string(std::string& line, std::string_view text) {
  constexpr char k_hex[] = "0123456789abcdef";
  const auto append_code = [&](unsigned code) {
    line += "\\u00";
    line += k_hex[code >> 4];
    line += k_hex[code & 0x0F];
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      // A length of 0 marks bytes that do not begin a valid sequence; a valid sequence is copied
      // unchanged, since JSON strings may hold raw UTF-8.
      const std::size_t length = utf8_sequence_length(text, at);
      if (length == 0) {
        append_code(byte);
        ++at;
      } else {
        line.append(text.substr(at, length));
        at += length;
      }
      // at has already moved past the sequence or byte, so the shared ++at below must be skipped.
      continue;
    }
    switch (byte) {
      case '"':
        line += "\\\"";
        break;
      case '\\':
        line += "\\\\";
        break;
      case '\n':
        line += "\\n";
        break;
      case '\r':
        line += "\\r";
        break;
      case '\t':
        line += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          append_code(byte);
        } else {
          line += static_cast<char>(byte);
        }
    }
    ++at;
  }
}

namespace {

// `{ "type": "test", "event": "{event}", "name": "{name}"`, without the closing brace.
void append_test_line_start(std::string& line, bool benchmark, std::string_view event,
                            std::string_view name) {
  // Leaves the object open so callers can append their own fields and then the closing brace.
  line += benchmark ? R"({ "type": "bench", "event": ")" : R"({ "type": "test", "event": ")";
  line += event;
  line += R"(", "name": ")";
  append_json_string(line, name);
  line += '"';
}

// Skipped covers tests ignored before running as well as those that skipped themselves; every
// other verdict that is not a failure reads "ok".
std::string_view event_of(Verdict verdict) {
  if (verdict == Verdict::skipped) {
    return "ignored";
  }
  return is_failure(verdict) ? "failed" : "ok";
}

void append_test_listed_line(std::string& line, const ListedTest& test) {
  append_test_line_start(line, test.benchmark, "discovered", test.name);
  line += test.ignored ? R"(, "ignored": true })" : R"(, "ignored": false })";
  line += '\n';
}

void append_test_started_line(std::string& line, const ListedTest& test) {
  append_test_line_start(line, test.benchmark, "started", test.name);
  line += " }\n";
}

void append_test_finished_line(std::string& line, const TestResult& result) {
  append_test_line_start(line, result.benchmark, event_of(result.verdict()), result.name);
  if (result.bench) {
    // One precision, chosen from the median, is used for both figures, so the median and the
    // deviation print with the same number of decimals.
    const unsigned decimals = bench_decimals(result.bench->median_ps);
    line += R"(, "median": )";
    append_bench_nanoseconds(line, result.bench->median_ps, decimals, false);
    line += R"(, "deviation": )";
    append_bench_nanoseconds(line, result.bench->deviation_ps, decimals, false);
  }
  if (result.exec_time) {
    line += R"(, "exec_time": )";
    line += shortest_seconds(result.exec_time->as_seconds());
  }
  // A failed test's failure message, or the reason a test skipped itself.
  if (result.verdict() == Verdict::skipped) {
    // When the reason is empty, the "message" key is left out, not written as an empty string.
    if (!result.outcome.reason.empty()) {
      line += R"(, "message": ")";
      append_json_string(line, result.outcome.reason);
      line += '"';
    }
  } else if (is_failure(result.verdict())) {
    const std::string message = result.message();
    if (!message.empty()) {
      line += R"(, "message": ")";
      append_json_string(line, message);
      line += '"';
    }
  }
  // Captured output appears only when there is some; a test that printed nothing gets no "stdout"
  // key.
  if (!result.output.empty()) {
    line += R"(, "stdout": ")";
    append_json_string(line, result.output);
    line += '"';
  }
  line += " }\n";
}

}  // namespace

// Each call returns a fresh string holding the same bytes that the matching JsonWriter method
// writes.
std::string json_test_listed_line(const ListedTest& test) {
  std::string line;
  append_test_listed_line(line, test);
  return line;
}

std::string json_test_started_line(const ListedTest& test) {
  std::string line;
  append_test_started_line(line, test);
  return line;
}

std::string json_test_finished_line(const TestResult& result) {
  std::string line;
  append_test_finished_line(line, result);
  return line;
}

Expected<void, IoError> JsonWriter::test_listed(const ListedTest& test) {
  // clear() keeps the buffer's capacity, so repeated events avoid reallocating, and each write
  // carries only this event's line.
  line_.clear();
  append_test_listed_line(line_, test);
  return sink_.write(line_);
}

Expected<void, IoError> JsonWriter::test_started(const ListedTest& test) {
  line_.clear();
  append_test_started_line(line_, test);
  return sink_.write(line_);
}

Expected<void, IoError> JsonWriter::test_finished(const TestResult& result) {
  line_.clear();
  append_test_finished_line(line_, result);
  return sink_.write(line_);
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
  // On a write error that error is passed on, and the verdict is returned only after the line is
  // written.
  if (auto written = sink_.write(json_run_finished_line(counts)); !written) {
    return unexpected(std::move(written.error()));
  }
  return run_passed(counts);
}

}  // namespace hwsuite
