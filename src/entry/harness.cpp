#include "entry/harness.h"

#include <string>

#include "base/fatal_error.h"
#include "cli/command_line.h"
#include "entry/suite_runner.h"

namespace hwsuite {

namespace {

// The usage text goes out whole, or the program stops.
void show_usage(const Platform& platform, std::string_view usage) {
  auto written = platform.out->write(usage);
  if (written) {
    written = platform.out->flush();
  }
  if (!written) {
    throw FatalError("failed printing to stdout: " + display_io_error(written.error()));
  }
}

int report_io_error(const Platform& platform, const IoError& error) {
  platform.write_error("error: io error when listing tests: " + describe_io_error(error) + "\n");
  return k_exit_failure;
}

}  // namespace

int run_harness(std::span<const std::string_view> arguments, const TestRegistry& tests,
                const Platform& platform) {
  const ParseOutcome outcome = parse_command_line(arguments, *platform.environment);
  if (const auto* help = std::get_if<HelpShown>(&outcome)) {
    show_usage(platform, help->usage);
    return k_exit_success;
  }
  if (const auto* refusal = std::get_if<Refused>(&outcome)) {
    platform.write_error("error: " + refusal->message + "\n");
    return k_exit_failure;
  }
  const Parsed& parsed = std::get<Parsed>(outcome);
  if (!parsed.warning.empty()) {
    platform.write_error(parsed.warning);
  }
  const RunOptions& options = parsed.options;
  if (options.list) {
    if (auto listed = list_suite(options, tests, platform); !listed) {
      return report_io_error(platform, listed.error());
    }
    return k_exit_success;
  }
  // With output capture on, a fatal-error handler and a thread-start hook would forward the
  // captured output of test threads; no test case exists, so nothing is captured.
  const auto verdict = run_suite(options, tests, platform);
  if (!verdict) {
    return report_io_error(platform, verdict.error());
  }
  return *verdict ? k_exit_success : k_exit_failure;
}

}  // namespace hwsuite
