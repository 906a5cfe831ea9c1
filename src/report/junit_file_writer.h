#pragma once
// JunitFileWriter: the run's JUnit document, handed whole to be saved when the run finishes.

#include <functional>
#include <string>
#include <string_view>

#include "report/junit_writer.h"
#include "report/report_writer.h"
#include "terminal/standard_output.h"

namespace hwsuite {

// Puts the document in a file (or wherever a test wants it); the error of the first step
// that failed.
using SaveDocument = std::function<Expected<void, IoError>(std::string_view document)>;

// The document that JunitWriter writes, the same bytes, collected in memory and handed to
// `save` once, at the end of run_finish, so that a reader never sees half a document. A
// listing writes nothing. The writer collects into itself, so it stays where it was made.
class JunitFileWriter final : public ReportWriter {
 public:
  explicit JunitFileWriter(SaveDocument save);
  JunitFileWriter(const JunitFileWriter&) = delete;
  JunitFileWriter& operator=(const JunitFileWriter&) = delete;

  Expected<void, IoError> listing_start() override { return {}; }
  Expected<void, IoError> test_listed(const ListedTest& test) override;
  Expected<void, IoError> listing_finish(const ListingCounts& counts) override;
  Expected<void, IoError> run_start(std::uint64_t test_count,
                                    std::optional<std::uint64_t> shuffle_seed) override;
  Expected<void, IoError> test_started(const ListedTest& test) override;
  Expected<void, IoError> test_finished(const TestResult& result) override;
  Expected<bool, IoError> run_finish(const RunCounts& counts) override;

 private:
  SaveDocument save_;
  std::string document_;
  StandardOutput memory_;
  JunitWriter junit_;
};

}  // namespace hwsuite
