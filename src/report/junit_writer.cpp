#include "report/junit_writer.h"

#include "report/decimal.h"

namespace hwsuite {

std::string junit_testsuite_tag(const RunCounts& counts) {
  std::string tag;
  tag.reserve(256);  // the whole document's rest, with the largest numbers, in one allocation
  tag += R"(<testsuite name="test" package="test" id="0" errors="0" failures=")";
  tag += decimal(counts.failed);
  tag += R"(" tests=")";
  tag += decimal(counts.total);
  tag += R"(" skipped=")";
  tag += decimal(counts.ignored);
  tag += R"(" >)";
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
  // The rest of the document in one piece, so that it costs one write to the stream.
  std::string document = junit_testsuite_tag(counts);
  document.insert(0, "<testsuites>");
  document += "<system-out/><system-err/></testsuite></testsuites>\n";
  if (auto written = sink_.write(document); !written) {
    return unexpected(std::move(written.error()));
  }
  return counts.failed == 0;
}

}  // namespace hwsuite
