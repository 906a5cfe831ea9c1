/*
 * Tests JunitFileWriter and TeeWriter by running one failed test through them and comparing the
 * result with the writers used alone. The file writer must save exactly the JunitWriter's
 * document, once and only at run_finish, and return the save's error. TeeWriter must hand each
 * writer the whole run. At run_finish, the second writer must still finish when the first fails.
 */
#include <hwsuite/hwsuite.h>

#include <cerrno>
#include <string>
#include <vector>

#include "report/json_writer.h"
#include "report/junit_file_writer.h"
#include "report/tee_writer.h"
#include "support/captured_output.h"
#include "support/io_error_printer.h"

namespace hwsuite {
namespace {

HW_SUITE(report::file_writers);

// A failed test with a reason and captured output, so the reports have a failure to write in full.
TestResult failed_result() {
  TestResult result;
  result.name = "disk::write";
  result.outcome.verdict = Verdict::failed;
  result.outcome.reason = "boom";
  result.output = "partial\n";
  return result;
}

// These counts agree with failed_result: one test run, one failed, and that one kept among the
// failures.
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
  // The calls a run makes for one test, in order: run_start, test_started, test_finished, then
  // run_finish for the verdict; the first error stops the sequence.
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

HW_TEST(junit_file_writer_saves_the_junit_writers_document_once_when_the_run_finishes) {
  CapturedOutput printed;
  JunitWriter junit(OutputSink::plain(printed.out));
  HW_ASSERT(report_one_failure(junit));

  std::vector<std::string> saved;
  JunitFileWriter file([&](std::string_view document) -> Expected<void, IoError> {
    saved.emplace_back(document);
    return {};
  });
  HW_ASSERT(file.run_start(1, std::nullopt));
  HW_ASSERT(file.test_finished(failed_result()));
  // Nothing is saved before run_finish, even after a test has finished.
  HW_CHECK(saved.empty());
  const auto verdict = file.run_finish(one_failure());
  HW_ASSERT(verdict);
  // The verdict is false because the one test failed.
  HW_CHECK(!*verdict);
  // Exactly one save, and it equals what a JunitWriter printed for the same run.
  HW_CHECK_EQ(saved, std::vector<std::string>{printed.all()});
}

HW_TEST(junit_file_writer_returns_the_error_of_saving) {
  JunitFileWriter file([](std::string_view) -> Expected<void, IoError> {
    // A save that fails with ENOSPC must come back through run_finish as the run's error.
    return unexpected(IoError::from_errno(ENOSPC));
  });
  const auto verdict = report_one_failure(file);
  HW_ASSERT(!verdict);
  HW_CHECK_EQ(verdict.error(), IoError::from_errno(ENOSPC));
}

HW_TEST(tee_writer_both_writers_report_the_whole_run) {
  CapturedOutput json_output;
  JsonWriter json(OutputSink::plain(json_output.out));
  std::string saved;
  JunitFileWriter file([&](std::string_view document) -> Expected<void, IoError> {
    saved = document;
    return {};
  });
  TeeWriter both(json, file);
  const auto verdict = report_one_failure(both);
  HW_ASSERT(verdict);
  HW_CHECK(!*verdict);

  CapturedOutput json_alone_output;
  JsonWriter json_alone(OutputSink::plain(json_alone_output.out));
  HW_ASSERT(report_one_failure(json_alone));
  // JSON written through the tee equals JSON written alone, so the tee adds and drops nothing.
  HW_CHECK_EQ(json_output.all(), json_alone_output.all());
  CapturedOutput junit_output;
  JunitWriter junit(OutputSink::plain(junit_output.out));
  HW_ASSERT(report_one_failure(junit));
  HW_CHECK_EQ(saved, junit_output.all());
}

HW_TEST(tee_writer_the_second_writer_finishes_even_when_the_first_fails) {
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
  HW_ASSERT(!verdict);
  HW_CHECK_EQ(verdict.error(), IoError::from_errno(EPIPE));
  // The JUnit document was still saved although the JSON writer's output failed first.
  HW_CHECK_NE(saved.find("<testsuite "), std::string::npos);

  // Before the end, the first error stops the operation.
  std::string never_saved;
  JunitFileWriter other([&](std::string_view document) -> Expected<void, IoError> {
    never_saved = document;
    return {};
  });
  TeeWriter stopped(json, other);
  // Outside run_finish, the tee's run_start returns the JSON writer's error.
  HW_CHECK(!stopped.run_start(1, std::nullopt));
}

}  // namespace
}  // namespace hwsuite
