#pragma once
// The option table: every option of the command line, in the order of the usage text and of
// the repetition check.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace hwsuite {

enum class OptionKind : std::uint8_t {
  flag,          // no value, at most once
  single_value,  // exactly one value, at most once
  multi_value,   // one value per occurrence, any number of times
};

struct OptionSpec {
  std::string_view short_name;   // empty, or one character
  std::string_view long_name;    // empty, or at least two characters
  std::string_view hint;         // placeholder for the value; empty for flags
  std::string_view description;  // may hold line feeds
  OptionKind kind = OptionKind::flag;
  bool gated = false;  // accepted only when unstable options are allowed

  // The long name when there is one, else the short name.
  constexpr std::string_view main_name() const {
    return long_name.empty() ? short_name : long_name;
  }
};

inline constexpr std::size_t k_listed_option_count = 23;

// The two descriptions of several paragraphs.
inline constexpr std::string_view k_report_time_description =
    "Show execution time of each test.\n"
    "\n"
    "Thresholds for colorized output can be configured via\n"
    "`TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and\n"
    "`TEST_TIME_DOCTEST` environment variables.\n"
    "\n"
    "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
    "Durations must be specified in milliseconds, e.g.\n"
    "`500,2000` means warn time 0.5s and critical time 2s.\n"
    "\n"
    "Not available for --format=terse";

inline constexpr std::string_view k_ensure_time_description =
    "Treat excess of the test execution time limit as error.\n"
    "\n"
    "Threshold values for this option can be configured via\n"
    "`TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and\n"
    "`TEST_TIME_DOCTEST` environment variables.\n"
    "\n"
    "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
    "\n"
    "`CRITICAL_TIME` here means the limit that should not be exceeded by test.";

// The listed options followed by the hidden "nocapture" entry, which is parsed but never
// shown in the usage text. Defined here, not in a source file, so that the usage text can be
// laid out from it when the program is compiled.
inline constexpr std::array<OptionSpec, k_listed_option_count + 1> k_parse_table = {{
    {"", "include-ignored", "", "Run ignored and not ignored tests", OptionKind::flag, false},
    {"", "ignored", "", "Run only ignored tests", OptionKind::flag, false},
    {"", "force-run-in-process", "",
     "Forces tests to run in-process even when a fatal error aborts the process instead of "
     "unwinding",
     OptionKind::flag, true},
    {"", "exclude-should-panic", "", "Excludes tests marked as expected to fail with a fatal error",
     OptionKind::flag, true},
    {"", "test", "", "Run tests and not benchmarks", OptionKind::flag, false},
    {"", "bench", "", "Run benchmarks instead of tests", OptionKind::flag, false},
    {"", "list", "", "List all tests and benchmarks", OptionKind::flag, false},
    {"", "fail-fast", "", "Don't start new tests after the first failure", OptionKind::flag, true},
    {"h", "help", "", "Display this message", OptionKind::flag, false},
    {"", "logfile", "PATH", "Write logs to the specified file (deprecated)",
     OptionKind::single_value, false},
    {"", "no-capture", "", "don't capture stdout/stderr of each task, allow printing directly",
     OptionKind::flag, false},
    {"", "test-threads", "n_threads", "Number of threads used for running tests in parallel",
     OptionKind::single_value, false},
    {"", "skip", "FILTER",
     "Skip tests whose names contain FILTER (this flag can be used multiple times)",
     OptionKind::multi_value, false},
    {"q", "quiet", "",
     "Display one character per test instead of one line. Alias to --format=terse",
     OptionKind::flag, false},
    {"", "exact", "", "Exactly match filters rather than by substring", OptionKind::flag, false},
    {"", "color", "auto|always|never",
     "Configure coloring of output:\n"
     "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
     "always = always colorize output;\n"
     "never  = never colorize output;",
     OptionKind::single_value, false},
    {"", "format", "pretty|terse|json|junit",
     "Configure formatting of output:\n"
     "pretty = Print verbose output;\n"
     "terse  = Display one character per test;\n"
     "json   = Output a json document;\n"
     "junit  = Output a JUnit document",
     OptionKind::single_value, false},
    {"", "show-output", "", "Show captured stdout of successful tests", OptionKind::flag, false},
    {"Z", "", "unstable-options",
     "Enable nightly-only flags:\n"
     "unstable-options = Allow use of experimental features",
     OptionKind::single_value, false},
    {"", "report-time", "", k_report_time_description, OptionKind::flag, true},
    {"", "ensure-time", "", k_ensure_time_description, OptionKind::flag, true},
    {"", "shuffle", "", "Run tests in random order", OptionKind::flag, true},
    {"", "shuffle-seed", "SEED",
     "Run tests in random order; seed the random number generator with SEED",
     OptionKind::single_value, true},
    // Hidden: accepted by the parser, never shown.
    {"", "nocapture", "", "", OptionKind::flag, false},
}};

// The 23 listed options, in order.
constexpr std::span<const OptionSpec> option_table() {
  return std::span<const OptionSpec>(k_parse_table).first(k_listed_option_count);
}

}  // namespace hwsuite
