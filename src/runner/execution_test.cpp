#include "runner/execution.h"

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "hwsuite/hwsuite.h"
#include "runner/worker_record.h"
#include "support/recording_set_aside.h"

namespace hwsuite {
namespace {

HW_SUITE(runner::execution);

// The events of one execution, in order, and each test's execution by name.
class Recorder final : public ExecutionEvents {
 public:
  explicit Recorder(std::span<const TestCase* const> tests) : tests_(tests) {}

  Expected<void, IoError> started(std::size_t index) override {
    events.push_back("started " + std::string(tests_[index]->name));
    return {};
  }
  Expected<void, IoError> finished(std::size_t index, Execution execution) override {
    const std::string name(tests_[index]->name);
    events.push_back((is_failure(execution.outcome.verdict) ? "failed " : "ok ") + name);
    executions[name] = std::move(execution);
    return {};
  }

  std::vector<std::string> events;
  std::map<std::string, Execution> executions;

 private:
  std::span<const TestCase* const> tests_;
};

TestCase test_of(std::string_view name, void (*body)()) {
  TestCase test;
  test.name = name;
  test.test = body;
  return test;
}

// Runs `tests` as the harness does, this test's recording set aside: in process the tests are
// recorded in this process (in workers, in processes forked from it). A scoped context
// (HW_INFO) here would be appended to their failures, so the checks below take theirs as
// arguments.
bool run(std::span<const TestCase* const> tests, const ExecutionSettings& settings,
         Recorder& recorder) {
  return with_recording_set_aside(
      [&] { return static_cast<bool>(execute_tests(tests, settings, recorder)); });
}

void prints_and_passes() { std::printf("inner output\n"); }
void fails() { HW_FAIL("inner failure"); }

// A test that runs two tests of its own in two worker processes and checks what became of
// them: a test may use the executor.
void runs_the_executor() {
  const TestCase inner[] = {test_of("inner_fails", fails),
                            test_of("inner_passes", prints_and_passes)};
  const TestCase* const pointers[] = {&inner[0], &inner[1]};
  Recorder recorder(pointers);
  ExecutionSettings settings;
  settings.threads = 2;
  if (!execute_tests(pointers, settings, recorder)) {
    throw std::runtime_error("the inner execution failed");
  }
  const Execution& passed = recorder.executions["inner_passes"];
  const Execution& failed = recorder.executions["inner_fails"];
  HW_ASSERT_EQ(recorder.events.size(), 4u);
  HW_ASSERT(passed.outcome.verdict == Verdict::passed);
  HW_ASSERT_EQ(passed.output, std::string("inner output\n"));
  HW_ASSERT(failed.outcome.verdict == Verdict::failed);
  HW_ASSERT_EQ(failed.outcome.failures.size(), 1u);
  HW_ASSERT_EQ(failed.outcome.failures[0].message, std::string("inner failure"));
}

HW_TEST(execute_tests_a_test_may_run_tests_in_workers_of_its_own) {
  const TestCase outer = test_of("outer", runs_the_executor);
  const TestCase* const pointers[] = {&outer};
  for (const bool in_process : {false, true}) {
    Recorder recorder(pointers);
    ExecutionSettings settings;
    settings.in_process = in_process;
    HW_ASSERT(run(pointers, settings, recorder), "in process ", in_process);
    HW_CHECK_EQ(recorder.events, (std::vector<std::string>{"started outer", "ok outer"}),
                "in process ", in_process, "\n",
                failure_message(recorder.executions["outer"].outcome));
  }
}

void prints_and_fails() {
  std::printf("failing output\n");
  HW_FAIL("failure");
}
void prints_a_lot_and_passes() {
  const std::string line(1000, 'x');
  for (int i = 0; i < 1100; ++i) {
    std::printf("%s\n", line.c_str());
  }
}

// The output of a test that passed is handed over only when asked for; a failed test's always
// is, whole or cut with its note; the same in workers and in process.
HW_TEST(execute_tests_hand_over_a_passed_tests_output_only_when_asked_for) {
  const TestCase tests[] = {
      test_of("passes", prints_and_passes), test_of("fails", prints_and_fails),
      test_of("passes_a_lot", prints_a_lot_and_passes), test_of("passes_again", prints_and_passes)};
  const TestCase* const pointers[] = {&tests[0], &tests[1], &tests[2], &tests[3]};
  std::string a_lot;
  for (int i = 0; i < 1100; ++i) {
    a_lot += std::string(1000, 'x') + "\n";
  }
  keep_bounded(a_lot, a_lot.size());
  for (const bool in_process : {false, true}) {
    for (const bool passed_output : {false, true}) {
      const std::string where = "in process " + std::to_string(in_process) + ", passed output " +
                                std::to_string(passed_output);
      Recorder recorder(pointers);
      ExecutionSettings settings;
      settings.in_process = in_process;
      settings.passed_output = passed_output;
      HW_ASSERT(run(pointers, settings, recorder), where);
      HW_CHECK_EQ(recorder.executions["fails"].output, "failing output\n", where);
      const std::string passed = passed_output ? "inner output\n" : "";
      HW_CHECK_EQ(recorder.executions["passes"].output, passed, where);
      HW_CHECK_EQ(recorder.executions["passes_again"].output, passed, where);
      HW_CHECK(recorder.executions["passes_a_lot"].output == (passed_output ? a_lot : ""), where);
    }
  }
}

HW_TEST(worker_records_read_back_whole_from_any_pieces) {
  Execution execution;
  execution.outcome.verdict = Verdict::failed;
  execution.outcome.reason = "the reason";
  execution.outcome.failures.push_back(
      FailureRecord{"x.cpp", 12, FailureOrigin::check, false, "a == b", ""});
  execution.output = std::string("out\0put", 7);
  execution.nanoseconds = 1'234'567'890'123;
  execution.bench = BenchFigures{12, 3};
  // A passed test's record after a failed one's: nothing of the first is left in the second.
  Execution passed;
  passed.nanoseconds = 5;
  const std::string bytes = started_record(7) + finished_record(7, execution) + started_record(9) +
                            finished_record(9, passed);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, bytes.size()}) {
    WorkerRecordReader reader;
    std::vector<WorkerRecord> records;
    // One record read into again and again, as the harness keeps one.
    WorkerRecord record;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      reader.append(std::string_view(bytes).substr(at, piece));
      while (reader.next(record)) {
        records.push_back(record);
      }
    }
    HW_ASSERT_EQ(records.size(), 4u);
    HW_CHECK(!reader.broken());
    HW_CHECK_EQ((std::pair{records[0].kind, records[0].index}),
                (std::pair{WorkerRecord::Kind::started, 7u}));
    HW_CHECK_EQ((std::pair{records[2].kind, records[2].index}),
                (std::pair{WorkerRecord::Kind::started, 9u}));
    const Execution& read = records[1].execution;
    HW_CHECK_EQ(records[1].kind, WorkerRecord::Kind::finished);
    HW_CHECK_EQ(
        (std::tuple{read.outcome, read.output, read.nanoseconds, read.bench}),
        (std::tuple{execution.outcome, execution.output, execution.nanoseconds, execution.bench}));
    const Execution& second = records[3].execution;
    HW_CHECK_EQ((std::tuple{records[3].kind, records[3].index}),
                (std::tuple{WorkerRecord::Kind::finished, 9u}));
    HW_CHECK_EQ((std::tuple{second.outcome, second.output, second.nanoseconds, second.bench}),
                (std::tuple{TestOutcome{}, std::string(), std::uint64_t{5},
                            std::optional<BenchFigures>()}));
  }
}

HW_TEST(worker_records_bytes_that_are_no_record_break_the_reader) {
  Execution huge;
  huge.output.assign(3 * k_kept_output_bytes, 'x');
  for (const std::string& bytes : {std::string(64, 'A'), finished_record(1, huge)}) {
    WorkerRecordReader reader;
    WorkerRecord record;
    reader.append(started_record(0));
    reader.append(bytes);
    HW_CHECK(reader.next(record));
    HW_CHECK(!reader.next(record));
    HW_CHECK(reader.broken());
    reader.append(started_record(2));
    HW_CHECK(!reader.next(record));
  }
}

}  // namespace
}  // namespace hwsuite
