/*
 * Wraps a JunitWriter whose sink is an in-memory StandardOutput that appends each byte it is given
 * to document_. The XML therefore accumulates during the run and is handed to save_ only after
 * junit_'s run_finish and the flush both succeed. Listing calls do nothing, and run events are
 * forwarded to junit_ unchanged. document_ and memory_ are declared before junit_, so both exist
 * by the time junit_ receives a sink over memory_.
 */
#include "report/junit_file_writer.h"

namespace hwsuite {

JunitFileWriter::JunitFileWriter(SaveDocument save)
    : save_(std::move(save)),
      memory_([this](std::string_view bytes) {
        // The lambda captures this, which is why the writer cannot be copied or assigned.
        document_ += bytes;
        // Reports the whole piece as accepted, so writes into memory never come up short.
        return RawWriteResult{bytes.size(), 0};
      }),
      junit_(OutputSink::plain(memory_)) {}

Expected<void, IoError> JunitFileWriter::test_listed(const ListedTest& test) {
  static_cast<void>(test);
  return {};
}

Expected<void, IoError> JunitFileWriter::listing_finish(const ListingCounts& counts) {
  static_cast<void>(counts);
  return {};
}

Expected<void, IoError> JunitFileWriter::run_start(std::uint64_t test_count,
                                                   std::optional<std::uint64_t> shuffle_seed) {
  return junit_.run_start(test_count, shuffle_seed);
}

Expected<void, IoError> JunitFileWriter::test_started(const ListedTest& test) {
  return junit_.test_started(test);
}

Expected<void, IoError> JunitFileWriter::test_finished(const TestResult& result) {
  return junit_.test_finished(result);
}

Expected<bool, IoError> JunitFileWriter::run_finish(const RunCounts& counts) {
  auto verdict = junit_.run_finish(counts);
  if (!verdict) {
    // If the document could not be completed, nothing is saved.
    return verdict;
  }
  // run_finish's pieces may still be held by memory_; flushing pushes them through the lambda into
  // document_ before it is saved.
  if (auto flushed = memory_.flush(); !flushed) {
    return unexpected(std::move(flushed.error()));
  }
  // The save runs once. If it fails, its error replaces the verdict.
  if (auto saved = save_(document_); !saved) {
    return unexpected(std::move(saved.error()));
  }
  return verdict;
}

}  // namespace hwsuite
