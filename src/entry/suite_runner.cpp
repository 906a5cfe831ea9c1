#include "entry/suite_runner.h"

#include <optional>
#include <variant>

#include "entry/fatal_error.h"
#include "entry/log_file.h"
#include "report/json_writer.h"
#include "report/junit_writer.h"
#include "report/text_writers.h"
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

// Where the run resolves its thread count, a malformed TEST_THREADS stops it. No report of the
// empty suite depends on the count itself, so the processors are not counted, and the count is
// checked once: a second resolution could not stop a run that the first let through.
void check_thread_count(const RunOptions& options, const Platform& platform) {
  if (!options.test_threads) {
    static_cast<void>(default_thread_count(*platform.environment, nullptr));
  }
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

ElapsedTime elapsed_since(std::uint64_t start, std::uint64_t end) {
  const std::uint64_t nanoseconds = end > start ? end - start : 0;
  return ElapsedTime{nanoseconds / 1'000'000'000u,
                     static_cast<std::uint32_t>(nanoseconds % 1'000'000'000u)};
}

}  // namespace

Expected<void, IoError> list_suite(const RunOptions& options, std::span<const TestCase> tests,
                                   const Platform& platform) {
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
  for (const TestCase* test : filter_tests(tests, options)) {
    ++(test->benchmark ? counts.benchmarks : counts.tests);
    if (test->ignored) {
      ++counts.ignored;
    }
  }
  return writer.listing_finish(counts);
}

Expected<bool, IoError> run_suite(const RunOptions& options, std::span<const TestCase> tests,
                                  const Platform& platform) {
  OutputSink sink = open_sink(platform);
  check_thread_count(options, platform);
  AnyWriter any_writer = make_run_writer(options, std::move(sink), platform);
  ReportWriter& writer = as_report_writer(any_writer);
  auto log_file = open_log_file(options);
  if (!log_file) {
    return unexpected(std::move(log_file.error()));
  }

  RunCounts counts;
  counts.show_output = options.show_output;
  const std::uint64_t start = platform.monotonic_nanoseconds();
  const std::vector<const TestCase*> selected = filter_tests(tests, options);
  counts.filtered_out = tests.size() - selected.size();
  const std::optional<std::uint64_t> seed = choose_shuffle_seed(options, platform);
  counts.total = selected.size();
  if (auto started = writer.run_start(counts.total, seed); !started) {
    return unexpected(std::move(started.error()));
  }
  // No test case exists to dispatch, so the thread count and the seed order nothing here.
  counts.exec_time = elapsed_since(start, platform.monotonic_nanoseconds());
  return writer.run_finish(counts);
}

}  // namespace hwsuite
