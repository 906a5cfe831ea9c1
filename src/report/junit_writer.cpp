#include "report/junit_writer.h"

#include "report/report_line.h"

namespace hwsuite {

ReportLine junit_testsuite_tag(const RunCounts& counts) {
  ReportLine tag;
  tag << R"(<testsuite name="test" package="test" id="0" errors="0" failures=")" << counts.failed
      << R"(" tests=")" << counts.total << R"(" skipped=")" << counts.ignored << R"(" >)";
  return tag;
}

Expected<void, IoError> JunitWriter::listing_start() { return {}; }

Expected<void, IoError> JunitWriter::listing_finish(const ListingCounts& counts) {
  static_cast<void>(counts);
  return {};
}

Expected<void, IoError> JunitWriter::run_start(std::uint64_t test_count,
                                               std::optional<std::uint64_t> shuffle_seed) {
  static_cast<void>(test_count);
  static_cast<void>(shuffle_seed);
  return sink_.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

Expected<bool, IoError> JunitWriter::run_finish(const RunCounts& counts) {
  // Each piece is a write request of its own; the stream holds them until the line feed.
  const ReportLine testsuite = junit_testsuite_tag(counts);
  const std::string_view pieces[] = {
      "<testsuites>",  testsuite, "<system-out/>", "<system-err/>", "</testsuite>",
      "</testsuites>", "\n",
  };
  for (const std::string_view piece : pieces) {
    if (auto written = sink_.write(piece); !written) {
      return unexpected(std::move(written.error()));
    }
  }
  return counts.failed == 0;
}

}  // namespace hwsuite
