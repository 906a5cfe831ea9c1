// Feeds parse_command_line an argument list and values of the harness's variables taken from
// the input, and checks what must hold of every outcome.
//
// Input layout: one byte whose bits say which of the eight variables are set (bit 0 for the
// first of k_variables), then NUL-separated fields: a value for each variable that is set, in
// order, then the arguments, the program name first. Neither a process argument nor an
// environment value can hold a NUL, so none of these fields does either.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/environment.h"
#include "base/fatal_error.h"
#include "base/utf8.h"
#include "cli/command_line.h"

namespace {

constexpr std::array<std::string_view, 8> k_variables = {
    "UNSTABLE_OPTIONS_ALLOWED", "TEST_TIME_UNIT", "TEST_TIME_INTEGRATION",
    "TEST_TIME_DOCTEST",        "TEST_SHUFFLE",   "TEST_SHUFFLE_SEED",
    "TEST_NOCAPTURE",           "TEST_THREADS",
};

constexpr std::string_view k_logfile_warning = "warning: `--logfile` is deprecated";

void check(bool condition) {
  if (!condition) {
    __builtin_trap();
  }
}

// What one parse did: its outcome, or the message of the fatal stop.
struct Observed {
  std::optional<hwsuite::ParseOutcome> outcome;
  std::string fatal_message;
};

Observed observe(std::span<const std::string_view> arguments,
                 const hwsuite::Environment& environment) {
  Observed observed;
  try {
    observed.outcome = hwsuite::parse_command_line(arguments, environment);
  } catch (const hwsuite::FatalError& error) {
    observed.fatal_message = error.message();
    check(!observed.fatal_message.empty());
  }
  // Any other exception escapes and is reported by the fuzzer as a crash.
  return observed;
}

bool is_set(const hwsuite::Environment& environment, std::string_view name) {
  return environment.text(name).has_value();
}

void check_parsed(const hwsuite::RunOptions& options, std::size_t argument_count,
                  bool gate_can_open) {
  check(!options.test_threads || *options.test_threads != 0);
  check(options.run_tests || options.run_benchmarks);
  check(options.filters.size() + options.skip.size() <= argument_count);
  if (options.timing) {
    for (const hwsuite::TimeLimits& limits :
         {options.timing->unit, options.timing->integration, options.timing->doctest}) {
      check(limits.warn_ms <= limits.critical_ms);
    }
  }
  // Everything unstable needs the variable that opens the gate.
  const bool unstable_used = options.format == hwsuite::ReportFormat::json ||
                             options.format == hwsuite::ReportFormat::junit || options.shuffle ||
                             options.shuffle_seed || options.timing || options.fail_fast ||
                             options.force_run_in_process || options.exclude_should_panic;
  check(gate_can_open || !unstable_used);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const unsigned present = data[0];
  std::vector<std::string_view> fields;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    fields.push_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }

  std::vector<std::pair<std::string_view, std::string_view>> variables;
  std::size_t next = 0;
  for (std::size_t i = 0; i < k_variables.size(); ++i) {
    if ((present >> i & 1U) != 0) {
      variables.emplace_back(k_variables[i], next < fields.size() ? fields[next++] : "");
    }
  }
  const std::span<const std::string_view> arguments =
      std::span<const std::string_view>(fields).subspan(next < fields.size() ? next
                                                                             : fields.size());
  // The entry stops before parsing on an argument that is not UTF-8: not the parser's input.
  for (const std::string_view argument : arguments) {
    if (!hwsuite::is_valid_utf8(argument)) {
      return 0;
    }
  }
  const hwsuite::Environment environment(variables);

  const Observed first = observe(arguments, environment);
  const bool any_line_feed_given = std::any_of(
      arguments.begin(), arguments.end(),
      [](std::string_view argument) { return argument.find('\n') != std::string_view::npos; });

  if (!first.outcome) {
    // A fatal stop comes only from a malformed time or seed variable, read only once the gate
    // is open.
    check(is_set(environment, "UNSTABLE_OPTIONS_ALLOWED"));
    check(is_set(environment, "TEST_TIME_UNIT") || is_set(environment, "TEST_TIME_INTEGRATION") ||
          is_set(environment, "TEST_TIME_DOCTEST") || is_set(environment, "TEST_SHUFFLE_SEED"));
  } else if (const auto* help = std::get_if<hwsuite::HelpShown>(&*first.outcome)) {
    const std::string& usage = help->usage;
    const std::string_view program = arguments.empty() ? "..." : arguments.front();
    check(usage.starts_with("Usage: ") && usage.ends_with('\n'));
    check(std::string_view(usage).substr(7).starts_with(program));
  } else if (const auto* refusal = std::get_if<hwsuite::Refused>(&*first.outcome)) {
    // One line: a line feed can only come from the user's own text quoted in it.
    check(!refusal->message.empty());
    check(any_line_feed_given || refusal->message.find('\n') == std::string::npos);
  } else {
    const hwsuite::Parsed& parsed = std::get<hwsuite::Parsed>(*first.outcome);
    check_parsed(parsed.options, arguments.empty() ? 0 : arguments.size() - 1,
                 is_set(environment, "UNSTABLE_OPTIONS_ALLOWED"));
    check(parsed.warning == (parsed.options.log_file ? k_logfile_warning : ""));
  }

  // Nothing is kept between parses: the same input gives the same outcome.
  const Observed second = observe(arguments, environment);
  check(second.outcome == first.outcome && second.fatal_message == first.fatal_message);
  return 0;
}
