#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "base/utf8.h"
#include "cli/environment_settings.h"
#include "cli/option_table.h"
#include "cli/unsigned_number.h"
#include "cli/unstable_gate.h"
#include "cli/usage_text.h"

namespace hwsuite {

namespace {

constexpr std::size_t k_entry_count = k_parse_table.size();

// The position of the entry whose main name is `name`, found when the program is compiled:
// a name that is not in the table does not compile.
consteval std::size_t entry(std::string_view name) {
  for (std::size_t i = 0; i < k_entry_count; ++i) {
    if (k_parse_table[i].main_name() == name) {
      return i;
    }
  }
  throw "no option of that name";
}

// The names an option is found by: each entry's main name, and the short name of each entry
// that also has a long one. Laid out when the program is compiled, ordered by length, so that
// a lookup compares only the names of its own length.
struct OptionName {
  std::string_view name;
  std::size_t entry;
};

constexpr std::size_t count_option_names() {
  std::size_t count = 0;
  for (const OptionSpec& option : k_parse_table) {
    count += !option.short_name.empty() && !option.long_name.empty() ? 2u : 1u;
  }
  return count;
}

constexpr auto k_option_names = [] {
  std::array<OptionName, count_option_names()> names{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < k_entry_count; ++i) {
    const OptionSpec& option = k_parse_table[i];
    names[at++] = {option.main_name(), i};
    if (!option.short_name.empty() && !option.long_name.empty()) {
      names[at++] = {option.short_name, i};
    }
  }
  std::sort(names.begin(), names.end(), [](const OptionName& a, const OptionName& b) {
    return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
  });
  return names;
}();

// No name stands for two entries, so the order of the search does not matter.
constexpr bool option_names_are_distinct() {
  for (std::size_t i = 1; i < k_option_names.size(); ++i) {
    if (k_option_names[i - 1].name == k_option_names[i].name) {
      return false;
    }
  }
  return true;
}
static_assert(option_names_are_distinct());

// Longer than every option name.
constexpr std::size_t k_name_length_limit = 32;
static_assert(k_option_names.back().name.size() < k_name_length_limit);

// Where the names of each length begin in k_option_names (those of length n end where the
// names of length n + 1 begin).
constexpr auto k_names_of_length = [] {
  std::array<std::size_t, k_name_length_limit + 1> first{};
  for (std::size_t length = 0; length <= k_name_length_limit; ++length) {
    std::size_t at = 0;
    while (at < k_option_names.size() && k_option_names[at].name.size() < length) {
      ++at;
    }
    first[length] = at;
  }
  return first;
}();

std::optional<std::size_t> find_option(std::string_view name) {
  if (name.size() >= k_name_length_limit) {
    return std::nullopt;
  }
  for (std::size_t i = k_names_of_length[name.size()]; i < k_names_of_length[name.size() + 1];
       ++i) {
    if (k_option_names[i].name == name) {
      return k_option_names[i].entry;
    }
  }
  return std::nullopt;
}

// The length of the character that starts `text` (arguments are valid UTF-8; a byte that
// starts no valid sequence counts as one character).
std::size_t character_length(std::string_view text) {
  const std::size_t length = utf8_sequence_length(text);
  return length == 0 ? 1 : length;
}

Refused refused(std::string message) { return Refused{std::move(message)}; }

std::string quoted_refusal(std::string_view before, std::string_view name, std::string_view after) {
  std::string message(before);
  message += name;
  message += after;
  return message;
}

// The skip option is the only one that keeps every value; the scan keeps one for the others.
constexpr bool only_skip_takes_many_values() {
  for (std::size_t i = 0; i < k_entry_count; ++i) {
    if ((k_parse_table[i].kind == OptionKind::multi_value) != (i == entry("skip"))) {
      return false;
    }
  }
  return true;
}
static_assert(only_skip_takes_many_values());

// What the scan found: the occurrences of each entry, the first value of each, every value of
// the skip option, and the free arguments.
struct Scan {
  std::array<std::optional<std::string_view>, k_entry_count> first_values;
  std::array<std::size_t, k_entry_count> counts{};
  std::vector<std::string_view> skips;
  std::vector<std::string_view> free;

  bool given(std::size_t index) const { return counts[index] > 0; }
  std::optional<std::string_view> value(std::size_t index) const { return first_values[index]; }
};

// Splits the arguments after the program name into occurrences and free arguments, then
// checks repetitions. Returns a refusal, or nothing when the scan succeeded.
std::optional<Refused> scan_arguments(std::span<const std::string_view> arguments, Scan& scan) {
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (options_ended || argument.empty() || argument == "-" || argument.front() != '-') {
      scan.free.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    // The option that takes a value here, its name as written, and its attached value.
    std::optional<std::size_t> valued;
    std::string_view written_name;
    std::optional<std::string_view> attached;
    if (argument.starts_with("--")) {
      const std::string_view body = argument.substr(2);
      const std::size_t equals = body.find('=');
      written_name = body.substr(0, equals);
      if (equals != std::string_view::npos) {
        attached = body.substr(equals + 1);
      }
      const auto entry = find_option(written_name);
      if (!entry) {
        return refused(quoted_refusal("Unrecognized option: '", written_name, "'"));
      }
      if (k_parse_table[*entry].kind == OptionKind::flag) {
        if (attached) {
          return refused(quoted_refusal("Option '", written_name, "' does not take an argument"));
        }
        ++scan.counts[*entry];
        continue;
      }
      valued = entry;
    } else {
      std::string_view cluster = argument.substr(1);
      while (!cluster.empty()) {
        const std::string_view character = cluster.substr(0, character_length(cluster));
        cluster.remove_prefix(character.size());
        const auto entry = find_option(character);
        if (!entry) {
          return refused(quoted_refusal("Unrecognized option: '", character, "'"));
        }
        if (k_parse_table[*entry].kind == OptionKind::flag) {
          ++scan.counts[*entry];
          continue;
        }
        valued = entry;
        written_name = character;
        if (!cluster.empty()) {
          attached = cluster;
        }
        break;
      }
      if (!valued) {
        continue;
      }
    }
    std::string_view value;
    if (attached) {
      value = *attached;
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return refused(quoted_refusal("Argument to option '", written_name, "' missing"));
    }
    ++scan.counts[*valued];
    if (*valued == entry("skip")) {
      scan.skips.push_back(value);
    } else if (!scan.first_values[*valued]) {
      scan.first_values[*valued] = value;
    }
  }
  for (std::size_t i = 0; i < k_entry_count; ++i) {
    if (k_parse_table[i].kind != OptionKind::multi_value && scan.counts[i] > 1) {
      return refused(
          quoted_refusal("Option '", k_parse_table[i].main_name(), "' given more than once"));
    }
  }
  return std::nullopt;
}

// Builds the options from a complete scan, in the fixed order of checks: the first refusal
// ends the derivation.
ParseOutcome derive_options(const Scan& scan, const Environment& environment) {
  RunOptions options;

  const auto gate = check_unstable_gate(scan.value(entry("Z")), environment);
  if (!gate) {
    return refused(gate.error());
  }
  const bool unstable_allowed = *gate;

  // The gated options are refused in table order. Each check that comes between two of them
  // (the time variables, TEST_SHUFFLE) reads the environment only when the gate is open, when
  // nothing is refused, so one pass over the table gives the same first refusal.
  if (!unstable_allowed) {
    for (std::size_t i = 0; i < k_entry_count; ++i) {
      const OptionSpec& option = k_parse_table[i];
      if (option.gated && scan.given(i)) {
        return refused(option.kind == OptionKind::flag ? gated_flag_refusal(option.long_name)
                                                       : gated_option_refusal(option.long_name));
      }
    }
  }
  options.force_run_in_process = scan.given(entry("force-run-in-process"));
  options.exclude_should_panic = scan.given(entry("exclude-should-panic"));
  // A build system's variables are rarely set: one look tells whether to read them, here and
  // in the run. Its fail-fast needs no gate.
  options.build_system_variables = has_build_system_variables(environment);
  options.fail_fast = scan.given(entry("fail-fast")) ||
                      (options.build_system_variables &&
                       read_flag_variable(environment, "TESTBRIDGE_TEST_RUNNER_FAIL_FAST"));

  if (scan.given(entry("report-time")) || scan.given(entry("ensure-time"))) {
    TimingOptions timing;
    timing.error_on_excess = scan.given(entry("ensure-time"));
    timing.unit = read_time_limits(environment, "TEST_TIME_UNIT", k_unit_time_limits);
    timing.integration =
        read_time_limits(environment, "TEST_TIME_INTEGRATION", k_integration_time_limits);
    timing.doctest = read_time_limits(environment, "TEST_TIME_DOCTEST", k_doctest_time_limits);
    options.timing = timing;
  }

  if (scan.given(entry("shuffle"))) {
    options.shuffle = true;
  } else if (unstable_allowed) {
    options.shuffle = read_flag_variable(environment, "TEST_SHUFFLE");
  }

  if (const auto seed_text = scan.value(entry("shuffle-seed"))) {
    const auto seed = read_unsigned(*seed_text);
    if (!seed) {
      return refused(quoted_refusal("argument for --shuffle-seed must be a number (error: ",
                                    number_error_reason(seed.error()), ")"));
    }
    options.shuffle_seed = *seed;
  } else if (unstable_allowed) {
    options.shuffle_seed = read_shuffle_seed_variable(environment);
  }

  options.exact = scan.given(entry("exact"));
  options.list = scan.given(entry("list"));
  if (!scan.skips.empty()) {  // assigning nothing still costs a call
    options.skip.assign(scan.skips.begin(), scan.skips.end());
  }
  options.run_benchmarks = scan.given(entry("bench"));
  options.run_tests = !scan.given(entry("bench")) || scan.given(entry("test"));

  if (const auto path = scan.value(entry("logfile"))) {
    options.log_file = std::string(*path);
  }

  if (scan.given(entry("include-ignored")) && scan.given(entry("ignored"))) {
    return refused("the options --include-ignored and --ignored are mutually exclusive");
  }
  if (scan.given(entry("include-ignored"))) {
    options.ignored_mode = IgnoredMode::include;
  } else if (scan.given(entry("ignored"))) {
    options.ignored_mode = IgnoredMode::only;
  }

  if (!scan.free.empty()) {
    options.filters.assign(scan.free.begin(), scan.free.end());
  } else if (options.build_system_variables) {
    options.filters = read_test_only_filters(environment);
  }

  if (scan.given(entry("no-capture")) || scan.given(entry("nocapture"))) {
    options.no_capture = true;
  } else {
    options.no_capture = read_flag_variable(environment, "TEST_NOCAPTURE");
  }

  if (const auto threads_text = scan.value(entry("test-threads"))) {
    const auto threads = read_unsigned(*threads_text);
    if (!threads) {
      return refused(quoted_refusal("argument for --test-threads must be a number > 0 (error: ",
                                    number_error_reason(threads.error()), ")"));
    }
    if (*threads == 0) {
      return refused("argument for --test-threads must not be 0");
    }
    options.test_threads = *threads;
  }

  if (const auto colour = scan.value(entry("color"))) {
    if (*colour == "auto") {
      options.colour = ColourMode::auto_;
    } else if (*colour == "always") {
      options.colour = ColourMode::always;
    } else if (*colour == "never") {
      options.colour = ColourMode::never;
    } else {
      return refused(quoted_refusal("argument for --color must be auto, always, or never (was ",
                                    *colour, ")"));
    }
  }

  if (const auto name = scan.value(entry("format"))) {
    if (*name == "pretty") {
      options.format = ReportFormat::pretty;
    } else if (*name == "terse") {
      options.format = ReportFormat::terse;
    } else if (*name == "json" || *name == "junit") {
      if (!unstable_allowed) {
        return refused(gated_format_refusal(*name));
      }
      options.format = *name == "json" ? ReportFormat::json : ReportFormat::junit;
    } else {
      return refused(quoted_refusal(
          "argument for --format must be pretty, terse, json or junit (was ", *name, ")"));
    }
  } else if (scan.given(entry("quiet"))) {
    options.format = ReportFormat::terse;
  }

  options.show_output = scan.given(entry("show-output"));

  std::string warning;
  if (options.log_file) {
    warning = "warning: `--logfile` is deprecated";
  }
  return Parsed{std::move(options), std::move(warning)};
}

}  // namespace

ParseOutcome parse_command_line(std::span<const std::string_view> arguments,
                                const Environment& environment) {
  const std::string_view program = arguments.empty() ? "..." : arguments.front();
  Scan scan;
  if (auto refusal = scan_arguments(arguments.empty() ? arguments : arguments.subspan(1), scan)) {
    return std::move(*refusal);
  }
  if (scan.given(entry("help"))) {
    return HelpShown{usage_text(program)};
  }
  return derive_options(scan, environment);
}

}  // namespace hwsuite
