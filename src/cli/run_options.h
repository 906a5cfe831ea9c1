#pragma once
// RunOptions, the parsed command line and settings, and the choices it holds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hwsuite {

enum class ReportFormat : std::uint8_t { pretty, terse, json, junit };
enum class ColourMode : std::uint8_t { auto_, always, never };
enum class IgnoredMode : std::uint8_t { exclude, include, only };

// A pair of durations in whole milliseconds, `warn` <= `critical`.
struct TimeLimits {
  std::uint64_t warn_ms = 0;
  std::uint64_t critical_ms = 0;
  bool operator==(const TimeLimits&) const = default;
};

struct TimingOptions {
  bool error_on_excess = false;  // --ensure-time
  TimeLimits unit;
  TimeLimits integration;
  TimeLimits doctest;
  bool operator==(const TimingOptions&) const = default;
};

// Built once by parse_command_line and read-only afterwards.
struct RunOptions {
  bool list = false;
  std::vector<std::string> filters;
  bool exact = false;
  std::vector<std::string> skip;
  IgnoredMode ignored_mode = IgnoredMode::exclude;
  bool run_tests = true;
  bool run_benchmarks = false;
  std::optional<std::string> log_file;
  bool no_capture = false;
  ColourMode colour = ColourMode::auto_;
  ReportFormat format = ReportFormat::pretty;
  bool shuffle = false;
  std::optional<std::uint64_t> shuffle_seed;
  std::optional<std::uint64_t> test_threads;  // never 0
  std::optional<TimingOptions> timing;
  bool fail_fast = false;
  bool show_output = false;
  bool force_run_in_process = false;
  bool exclude_should_panic = false;
  // The environment may hold variables of a build system's test protocol (shards, its
  // files, its filters), to be looked up.
  bool build_system_variables = false;

  bool operator==(const RunOptions&) const = default;
};

}  // namespace hwsuite
