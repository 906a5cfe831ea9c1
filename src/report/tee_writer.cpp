/*
 * Forwards each report event to two writers in turn and stops at the first writer's error, so the
 * second never sees an event the first failed to write. Only run_finish calls both writers in
 * every case. Its verdict comes from the first writer, an error from either writer is reported,
 * and the first writer's error takes precedence.
 */
#include "report/tee_writer.h"

namespace hwsuite {

namespace {

// `operation` on one writer, then on the other when the first succeeded.
template <typename Operation>
Expected<void, IoError> both(ReportWriter& first, ReportWriter& second, Operation operation) {
  // The error is returned exactly as the first writer gave it; nothing records which writer
  // failed.
  if (auto done = operation(first); !done) {
    return done;
  }
  return operation(second);
}

}  // namespace

Expected<void, IoError> TeeWriter::listing_start() {
  return both(first_, second_, [](ReportWriter& writer) { return writer.listing_start(); });
}

Expected<void, IoError> TeeWriter::test_listed(const ListedTest& test) {
  return both(first_, second_, [&](ReportWriter& writer) { return writer.test_listed(test); });
}

Expected<void, IoError> TeeWriter::listing_finish(const ListingCounts& counts) {
  return both(first_, second_, [&](ReportWriter& writer) { return writer.listing_finish(counts); });
}

Expected<void, IoError> TeeWriter::run_start(std::uint64_t test_count,
                                             std::optional<std::uint64_t> shuffle_seed) {
  return both(first_, second_,
              [&](ReportWriter& writer) { return writer.run_start(test_count, shuffle_seed); });
}

Expected<void, IoError> TeeWriter::test_started(const ListedTest& test) {
  return both(first_, second_, [&](ReportWriter& writer) { return writer.test_started(test); });
}

Expected<void, IoError> TeeWriter::failure_recorded(const ListedTest& test,
                                                    const FailureRecord& failure) {
  return both(first_, second_,
              [&](ReportWriter& writer) { return writer.failure_recorded(test, failure); });
}

Expected<void, IoError> TeeWriter::test_running_long(const ListedTest& test,
                                                     const ElapsedTime& elapsed) {
  return both(first_, second_,
              [&](ReportWriter& writer) { return writer.test_running_long(test, elapsed); });
}

Expected<void, IoError> TeeWriter::test_finished(const TestResult& result) {
  return both(first_, second_, [&](ReportWriter& writer) { return writer.test_finished(result); });
}

Expected<void, IoError> TeeWriter::test_skipped(const TestResult& result) {
  return both(first_, second_, [&](ReportWriter& writer) { return writer.test_skipped(result); });
}

Expected<void, IoError> TeeWriter::test_timed_out(const TestResult& result) {
  return both(first_, second_, [&](ReportWriter& writer) { return writer.test_timed_out(result); });
}

// Both writers finish, even when the first fails: the second may be a file that is to hold
// the report whatever became of standard output.
Expected<bool, IoError> TeeWriter::run_finish(const RunCounts& counts) {
  // Both calls are made before either result is examined, so the second writer finishes even when
  // the first failed.
  auto verdict = first_.run_finish(counts);
  auto second = second_.run_finish(counts);
  // When the first writer failed, its error is returned and the second's is dropped; when the
  // first returned, say, true and the second an error, the error is returned instead of true.
  if (verdict && !second) {
    return second;
  }
  return verdict;
}

}  // namespace hwsuite
