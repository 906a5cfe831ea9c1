#include "entry/suite_runner.h"

#include <poll.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <variant>

#include "base/decimal.h"
#include "base/fatal_error.h"
#include "cli/environment_settings.h"
#include "entry/log_file.h"
#include "entry/run_files.h"
#include "report/json_writer.h"
#include "report/junit_file_writer.h"
#include "report/junit_writer.h"
#include "report/tee_writer.h"
#include "report/text_writers.h"
#include "runner/execution.h"
#include "runner/shard.h"
#include "runner/transport.h"
#include "terminal/output_sink.h"

namespace hwsuite {

namespace {

OutputSink open_sink(const Platform& platform) {
  return open_output_sink(*platform.environment, platform.home_directory, *platform.out);
}

// The writer of a listing or a run, held in place rather than on the heap.
using AnyWriter = std::variant<PrettyWriter, TerseWriter, JsonWriter, JunitWriter>;

ReportWriter& as_report_writer(AnyWriter& writer) {
  return std::visit([](auto& format_writer) -> ReportWriter& { return format_writer; }, writer);
}

AnyWriter make_listing_writer(ReportFormat format, OutputSink sink) {
  switch (format) {
    case ReportFormat::terse:
      return AnyWriter(std::in_place_type<TerseWriter>, std::move(sink), false);
    case ReportFormat::json:
      return AnyWriter(std::in_place_type<JsonWriter>, std::move(sink));
    case ReportFormat::pretty:
    case ReportFormat::junit:
      break;
  }
  return AnyWriter(std::in_place_type<PrettyWriter>, std::move(sink), false);
}

AnyWriter make_run_writer(const RunOptions& options, OutputSink sink, const Platform& platform) {
  switch (options.format) {
    case ReportFormat::pretty:
      return AnyWriter(std::in_place_type<PrettyWriter>, std::move(sink),
                       colour_enabled(options, platform.stdout_is_terminal));
    case ReportFormat::terse:
      return AnyWriter(std::in_place_type<TerseWriter>, std::move(sink),
                       colour_enabled(options, platform.stdout_is_terminal));
    case ReportFormat::json:
      return AnyWriter(std::in_place_type<JsonWriter>, std::move(sink));
    case ReportFormat::junit:
      break;
  }
  return AnyWriter(std::in_place_type<JunitWriter>, std::move(sink));
}

// The first resolution of the thread count, as the run's writer is made: a malformed
// TEST_THREADS stops the run here, before the log file is touched. The processors are not
// counted yet; the count itself matters only once there are tests to dispatch.
void check_thread_count(const RunOptions& options, const Platform& platform) {
  if (!options.test_threads) {
    static_cast<void>(default_thread_count(*platform.environment, nullptr));
  }
}

// The thread count for dispatching test cases: the option, TEST_THREADS read afresh, or the
// processors available.
std::uint64_t resolve_thread_count(const RunOptions& options, const Platform& platform) {
  if (options.test_threads) {
    return *options.test_threads;
  }
  return default_thread_count(*platform.environment, platform.processor_count);
}

std::optional<std::uint64_t> choose_shuffle_seed(const RunOptions& options,
                                                 const Platform& platform) {
  if (options.shuffle_seed) {
    return options.shuffle_seed;
  }
  if (!options.shuffle) {
    return std::nullopt;
  }
  const auto now = platform.wall_clock_nanoseconds();
  if (!now) {
    throw FatalError("Failed to get system time: the clock reads earlier than the Unix epoch");
  }
  return now;
}

// The log file, created or truncated, when one is named.
Expected<std::optional<LogFile>, IoError> open_log_file(const RunOptions& options) {
  if (!options.log_file) {
    return std::optional<LogFile>();
  }
  auto created = LogFile::create(*options.log_file);
  if (!created) {
    return unexpected(std::move(created.error()));
  }
  return std::optional<LogFile>(std::move(*created));
}

// One line of the log file, when there is one.
Expected<void, IoError> log_line(std::optional<LogFile>& log_file, std::string_view word,
                                 std::string_view name) {
  if (!log_file) {
    return {};
  }
  std::string line(word);
  line += ' ';
  line += name;
  line += '\n';
  return log_file->write(line);
}

ElapsedTime elapsed(std::uint64_t nanoseconds) {
  return ElapsedTime{nanoseconds / 1'000'000'000u,
                     static_cast<std::uint32_t>(nanoseconds % 1'000'000'000u)};
}

ElapsedTime elapsed_since(std::uint64_t start, std::uint64_t end) {
  return elapsed(end > start ? end - start : 0);
}

ListedTest listed(const TestCase& test) {
  return {test.name, test.benchmark, test.ignored, test.suite};
}

std::string_view log_word(const TestResult& result) {
  if (result.verdict() == Verdict::skipped) {
    return "ignored";
  }
  if (is_failure(result.verdict())) {
    return "failed";
  }
  return result.measured() ? "bench" : "ok";
}

// Reports each test of a run as the executor hands it over and finishes it: the writer's
// events, the counts, the log file, and the time limits.
class RunReporter final : public ExecutionEvents {
 public:
  RunReporter(const RunOptions& options, ReportWriter& writer, std::optional<LogFile>& log_file,
              RunCounts& counts, const Platform& platform)
      : options_(options),
        writer_(writer),
        log_file_(log_file),
        counts_(counts),
        platform_(platform) {}

  void set_tests(std::span<const TestCase* const> tests) { tests_ = tests; }
  bool any_failed() const { return counts_.failed > 0; }

  Expected<void, IoError> started(std::size_t index) override {
    return writer_.test_started(listed(*tests_[index]));
  }

  Expected<void, IoError> finished(std::size_t index, Execution execution) override {
    const TestCase& test = *tests_[index];
    TestResult result;
    result.name = test.name;
    result.suite = test.suite;
    result.benchmark = test.benchmark;
    result.outcome = std::move(execution.outcome);
    result.bench = execution.bench;
    if (options_.timing && !execution.bench) {
      apply_time_limits(execution.nanoseconds, result);
    }
    const Verdict verdict = result.verdict();
    const bool shows_success = verdict == Verdict::passed && !result.bench && options_.show_output;
    if (is_failure(verdict)) {
      ++counts_.failed;
      result.output = std::move(execution.output);
    } else if (verdict == Verdict::skipped) {
      ++counts_.ignored;
    } else if (result.bench) {
      ++counts_.measured;
    } else {
      ++counts_.passed;
      if (shows_success) {
        result.output = std::move(execution.output);
      }
    }
    for (const FailureRecord& failure : result.outcome.failures) {
      if (auto written = writer_.failure_recorded(listed(test), failure); !written) {
        return written;
      }
    }
    if (auto reported = report(result); !reported) {
      return reported;
    }
    if (shows_success) {
      counts_.successes.push_back(Success{result.name, std::move(result.output)});
    }
    return {};
  }

  // A test still running past the notice time: named on standard error, where a person or a
  // CI log sees which test hangs, and told to the writer.
  Expected<void, IoError> running_long(std::size_t index, std::uint64_t nanoseconds) override {
    const TestCase& test = *tests_[index];
    platform_.write_error("test " + std::string(test.name) + " has been running for " +
                          decimal(nanoseconds / 1'000'000'000u) + " seconds\n");
    return writer_.test_running_long(listed(test), elapsed(nanoseconds));
  }

  // A worker ended after its tests: what it wrote as it ended goes to standard error; when it
  // did not end clean, with the last test it ran, and the run fails.
  Expected<void, IoError> worker_exited(std::optional<std::size_t> last,
                                        std::optional<std::string> failure,
                                        std::string output) override {
    if (failure) {
      counts_.failed_outside_tests = true;
      std::string line = "error: the worker process that ran ";
      line += last ? "test " + std::string(tests_[*last]->name) + " last" : "no test";
      line += " " + *failure + " after its tests";
      line += output.empty() ? "\n" : "; it wrote:\n";
      platform_.write_error(line);
    }
    if (!output.empty()) {
      if (output.back() != '\n') {
        output += '\n';
      }
      platform_.write_error(output);
    }
    return {};
  }

  Expected<void, IoError> suite_tear_down_failed(std::string failure) override {
    counts_.failed_outside_tests = true;
    platform_.write_error("error: a fixture's TearDownTestSuite() failed after the tests:\n" +
                          failure + "\n");
    return {};
  }

  // A test that this run ignores: reported without being run.
  Expected<void, IoError> ignored(const TestCase& test) {
    if (auto started = writer_.test_started(listed(test)); !started) {
      return started;
    }
    ++counts_.ignored;
    TestResult result;
    result.name = test.name;
    result.suite = test.suite;
    result.benchmark = test.benchmark;
    result.outcome.verdict = Verdict::skipped;
    return report(result);
  }

 private:
  // The time shows in the report, coloured past the unit-test limits; with --ensure-time a
  // test past its critical limit fails.
  void apply_time_limits(std::uint64_t nanoseconds, TestResult& result) const {
    const TimeLimits& limits = options_.timing->unit;
    result.exec_time = elapsed(nanoseconds);
    const std::uint64_t milliseconds = nanoseconds / 1'000'000u;
    if (nanoseconds > limits.critical_ms * 1'000'000u) {
      result.time_class = TimeClass::critical;
      if (options_.timing->error_on_excess && result.verdict() == Verdict::passed) {
        result.outcome.verdict = Verdict::failed;
        result.outcome.reason = "the test ran for " + decimal(milliseconds) +
                                " ms, past its time limit of " + decimal(limits.critical_ms) +
                                " ms";
      }
    } else if (nanoseconds > limits.warn_ms * 1'000'000u) {
      result.time_class = TimeClass::warn;
    }
  }

  // Reports `result`; a failure is kept (moved out of `result`) for the failures section.
  Expected<void, IoError> report(TestResult& result) {
    if (auto logged = log_line(log_file_, log_word(result), result.name); !logged) {
      return logged;
    }
    auto written = result.verdict() == Verdict::skipped     ? writer_.test_skipped(result)
                   : result.verdict() == Verdict::timed_out ? writer_.test_timed_out(result)
                                                            : writer_.test_finished(result);
    if (!written) {
      return written;
    }
    if (is_failure(result.verdict())) {
      counts_.failures.push_back(std::move(result));
    }
    return {};
  }

  const RunOptions& options_;
  ReportWriter& writer_;
  std::optional<LogFile>& log_file_;
  RunCounts& counts_;
  const Platform& platform_;
  std::span<const TestCase* const> tests_;
};

// Whether the output of a test that passed can be shown: in the successes section (and the
// JSON and JUnit reports) with --show-output, or as a failure when --ensure-time fails a test
// that passed past its limit. Otherwise it never leaves the worker.
bool passes_output_on(const RunOptions& options) {
  return options.show_output || (options.timing && options.timing->error_on_excess);
}

// Tests in workers are named on standard error after running this long.
constexpr std::uint64_t k_notice_nanoseconds = 60'000'000'000u;

// Whether `descriptor` has something to read now.
bool readable_now(int descriptor) {
  pollfd watched{descriptor, POLLIN, 0};
  return ::poll(&watched, 1, 0) > 0;
}

// Runs the selected tests: ignored ones are reported as such, the others are executed, and
// measured benchmarks run after the tests, one at a time.
Expected<void, IoError> run_selected(const std::vector<const TestCase*>& selected,
                                     const RunOptions& options, ExecutionSettings settings,
                                     RunReporter& reporter) {
  std::vector<const TestCase*> tests;
  std::vector<const TestCase*> benchmarks;
  for (const TestCase* test : selected) {
    if (test->ignored && options.ignored_mode == IgnoredMode::exclude) {
      if (auto reported = reporter.ignored(*test); !reported) {
        return reported;
      }
    } else if (test->benchmark && options.run_benchmarks) {
      benchmarks.push_back(test);
    } else {
      tests.push_back(test);
    }
  }
  reporter.set_tests(tests);
  if (auto executed = execute_tests(tests, settings, reporter); !executed) {
    return executed;
  }
  if (benchmarks.empty() || (options.fail_fast && reporter.any_failed()) ||
      (settings.interrupt_descriptor >= 0 && readable_now(settings.interrupt_descriptor))) {
    return {};
  }
  settings.threads = 1;
  settings.measure_benchmarks = true;
  reporter.set_tests(benchmarks);
  return execute_tests(benchmarks, settings, reporter);
}

}  // namespace

Expected<void, IoError> list_suite(const RunOptions& options, const TestRegistry& tests,
                                   const Platform& platform) {
  const TestSelection selection = tests.select(options);
  AnyWriter any_writer = make_listing_writer(options.format, open_sink(platform));
  ReportWriter& writer = as_report_writer(any_writer);
  auto log_file = open_log_file(options);
  if (!log_file) {
    return unexpected(std::move(log_file.error()));
  }
  if (auto started = writer.listing_start(); !started) {
    return started;
  }
  ListingCounts counts;
  for (const TestCase* test : selection.tests) {
    ++(test->benchmark ? counts.benchmarks : counts.tests);
    if (test->ignored) {
      ++counts.ignored;
    }
    if (auto logged = log_line(*log_file, test->benchmark ? "benchmark" : "test", test->name);
        !logged) {
      return logged;
    }
    if (auto written = writer.test_listed(listed(*test)); !written) {
      return written;
    }
  }
  return writer.listing_finish(counts);
}

Expected<bool, IoError> run_suite(const RunOptions& options, const TestRegistry& tests,
                                  const Platform& platform) {
  TestSelection selection = tests.select(options);
  OutputSink sink = open_sink(platform);
  check_thread_count(options, platform);
  const BuildSystemRun build_system = options.build_system_variables
                                          ? BuildSystemRun::from_environment(*platform.environment)
                                          : BuildSystemRun{};
  const RunFiles& files = build_system.files;
  AnyWriter any_writer = make_run_writer(options, std::move(sink), platform);
  // With a file named for the JUnit document, the run is reported to both.
  std::optional<JunitFileWriter> file_writer;
  std::optional<TeeWriter> both_writers;
  if (files.xml_output) {
    file_writer.emplace([&files](std::string_view document) {
      return write_whole_file(*files.xml_output, document);
    });
    both_writers.emplace(as_report_writer(any_writer), *file_writer);
  }
  ReportWriter& writer =
      both_writers ? static_cast<ReportWriter&>(*both_writers) : as_report_writer(any_writer);
  auto log_file = open_log_file(options);
  if (!log_file) {
    return unexpected(std::move(log_file.error()));
  }

  RunCounts counts;
  counts.show_output = options.show_output;
  const std::uint64_t start = platform.monotonic_nanoseconds();
  std::vector<const TestCase*>& selected = selection.tests;
  if (build_system.shard) {
    // The other shards' tests count as filtered out.
    selected = tests_of_shard(selected, *build_system.shard);
  }
  counts.filtered_out = tests.size() + selection.made_cases - selected.size();
  const std::optional<std::uint64_t> seed = choose_shuffle_seed(options, platform);
  if (seed) {
    shuffle_tests(selected, *seed);
  }
  counts.total = selected.size();
  // Read only when there are tests to run; malformed, it stops the run before it starts.
  const std::optional<std::uint64_t> timeout =
      selected.empty() ? std::nullopt : read_test_timeout(*platform.environment);
  if (auto created = files.create_at_start(); !created) {
    return unexpected(std::move(created.error()));
  }
  if (auto started = writer.run_start(counts.total, seed); !started) {
    return unexpected(std::move(started.error()));
  }
  bool cut_short = false;
  // In process, the tests' output is kept apart from the report until the report is whole.
  // On the heap, so that a run of no tests does not set up its room.
  std::unique_ptr<InProcessCapture> in_process_capture;
  if (!selected.empty()) {
    // The thread count is resolved a second time as the run starts to dispatch its test cases;
    // with none to dispatch, the first resolution has said all that it can.
    ExecutionSettings settings;
    settings.threads = static_cast<std::size_t>(resolve_thread_count(options, platform));
    settings.capture = !options.no_capture;
    settings.passed_output = passes_output_on(options);
    settings.in_process = options.force_run_in_process;
    // Under a debugger the tests run here, one at a time, so that a breakpoint in a test body
    // is hit.
    if (!settings.in_process && platform.traced && platform.traced()) {
      settings.in_process = true;
    }
    if (settings.in_process && settings.capture) {
      in_process_capture = std::make_unique<InProcessCapture>(
          InProcessCapture::Afterwards::output_to_standard_error);
      settings.in_process_capture = in_process_capture.get();
    }
    settings.fail_fast = options.fail_fast;
    if (options.timing && options.timing->error_on_excess) {
      settings.critical_limit = options.timing->unit.critical_ms * 1'000'000u;
    }
    if (timeout) {
      settings.timeout = *timeout * 1'000'000'000u;
    }
    settings.notice_after = k_notice_nanoseconds;
    std::optional<InterruptionWatch> watch;
    if (platform.watch_interruptions) {
      watch.emplace();
      settings.interrupt_descriptor = watch->descriptor();
    }
    RunReporter reporter(options, writer, *log_file, counts, platform);
    if (auto ran = run_selected(selected, options, settings, reporter); !ran) {
      return unexpected(std::move(ran.error()));
    }
    if (watch && watch->interrupted()) {
      counts.failed_outside_tests = true;  // an interrupted run never passes
      cut_short = true;
    }
    // The sections list tests by name, whatever order they finished in.
    std::sort(counts.failures.begin(), counts.failures.end(),
              [](const TestResult& a, const TestResult& b) { return a.name < b.name; });
    std::sort(counts.successes.begin(), counts.successes.end(),
              [](const Success& a, const Success& b) { return a.name < b.name; });
  }
  counts.exec_time = elapsed_since(start, platform.monotonic_nanoseconds());
  auto verdict = writer.run_finish(counts);
  if (verdict && in_process_capture) {
    // The report goes out whole before the tests' descriptors are given back.
    if (auto flushed = platform.out->flush(); !flushed) {
      return unexpected(std::move(flushed.error()));
    }
    in_process_capture.reset();
  }
  // The premature-exit marker stays after an interruption: the run was cut short, though
  // its reports were finished.
  if (verdict && !cut_short) {
    if (auto removed = files.remove_at_normal_end(); !removed) {
      return unexpected(std::move(removed.error()));
    }
  }
  return verdict;
}

}  // namespace hwsuite
