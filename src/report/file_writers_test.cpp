#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "report/json_writer.h"
#include "report/junit_file_writer.h"
#include "report/tee_writer.h"
#include "support/captured_output.h"

namespace hwsuite {
namespace {

TestResult failed_result() {
  TestResult result;
  result.name = "disk::write";
  result.outcome.verdict = Verdict::failed;
  result.outcome.reason = "boom";
  result.output = "partial\n";
  return result;
}

RunCounts one_failure() {
  RunCounts counts;
  counts.total = 1;
  counts.failed = 1;
  counts.exec_time = ElapsedTime{0, 0};
  counts.failures = {failed_result()};
  return counts;
}

// Runs one failed test through `writer`.
Expected<bool, IoError> report_one_failure(ReportWriter& writer) {
  const ListedTest listed{"disk::write", false, false};
  if (auto started = writer.run_start(1, std::nullopt); !started) {
    return unexpected(std::move(started.error()));
  }
  if (auto started = writer.test_started(listed); !started) {
    return unexpected(std::move(started.error()));
  }
  if (auto finished = writer.test_finished(failed_result()); !finished) {
    return unexpected(std::move(finished.error()));
  }
  return writer.run_finish(one_failure());
}

TEST(JunitFileWriter, SavesTheJunitWritersDocumentOnceWhenTheRunFinishes) {
  CapturedOutput printed;
  JunitWriter junit(OutputSink::plain(printed.out));
  ASSERT_TRUE(report_one_failure(junit));

  std::vector<std::string> saved;
  JunitFileWriter file([&](std::string_view document) -> Expected<void, IoError> {
    saved.emplace_back(document);
    return {};
  });
  ASSERT_TRUE(file.run_start(1, std::nullopt));
  ASSERT_TRUE(file.test_finished(failed_result()));
  EXPECT_TRUE(saved.empty());
  const auto verdict = file.run_finish(one_failure());
  ASSERT_TRUE(verdict);
  EXPECT_FALSE(*verdict);
  EXPECT_EQ(saved, std::vector<std::string>{printed.all()});
}

TEST(JunitFileWriter, ReturnsTheErrorOfSaving) {
  JunitFileWriter file([](std::string_view) -> Expected<void, IoError> {
    return unexpected(IoError::from_errno(ENOSPC));
  });
  const auto verdict = report_one_failure(file);
  ASSERT_FALSE(verdict);
  EXPECT_EQ(verdict.error(), IoError::from_errno(ENOSPC));
}

TEST(TeeWriter, BothWritersReportTheWholeRun) {
  CapturedOutput json_output;
  JsonWriter json(OutputSink::plain(json_output.out));
  std::string saved;
  JunitFileWriter file([&](std::string_view document) -> Expected<void, IoError> {
    saved = document;
    return {};
  });
  TeeWriter both(json, file);
  const auto verdict = report_one_failure(both);
  ASSERT_TRUE(verdict);
  EXPECT_FALSE(*verdict);

  CapturedOutput json_alone_output;
  JsonWriter json_alone(OutputSink::plain(json_alone_output.out));
  ASSERT_TRUE(report_one_failure(json_alone));
  EXPECT_EQ(json_output.all(), json_alone_output.all());
  CapturedOutput junit_output;
  JunitWriter junit(OutputSink::plain(junit_output.out));
  ASSERT_TRUE(report_one_failure(junit));
  EXPECT_EQ(saved, junit_output.all());
}

TEST(TeeWriter, TheSecondWriterFinishesEvenWhenTheFirstFails) {
  CapturedOutput broken;
  broken.fail_from = 0;
  broken.fail_with = EPIPE;
  JsonWriter json(OutputSink::plain(broken.out));
  std::string saved;
  JunitFileWriter file([&](std::string_view document) -> Expected<void, IoError> {
    saved = document;
    return {};
  });
  TeeWriter both(json, file);
  const auto verdict = both.run_finish(one_failure());
  ASSERT_FALSE(verdict);
  EXPECT_EQ(verdict.error(), IoError::from_errno(EPIPE));
  EXPECT_NE(saved.find("<testsuite "), std::string::npos);

  // Before the end, the first error stops the operation.
  std::string never_saved;
  JunitFileWriter other([&](std::string_view document) -> Expected<void, IoError> {
    never_saved = document;
    return {};
  });
  TeeWriter stopped(json, other);
  EXPECT_FALSE(stopped.run_start(1, std::nullopt));
}

}  // namespace
}  // namespace hwsuite
