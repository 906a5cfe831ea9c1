#include "entry/harness.h"

#include <string>

#include "cli/command_line.h"
#include "entry/fatal_error.h"
#include "entry/suite_runner.h"

namespace hwsuite {

namespace {

class HarnessOutput final : public CommandLineOutput {
 public:
  explicit HarnessOutput(const Platform& platform) : platform_(platform) {}

  void show_usage(std::string_view text) override {
    auto written = platform_.out->write(text);
    if (written) {
      written = platform_.out->flush();
    }
    if (!written) {
      throw FatalError("failed printing to stdout: " + display_io_error(written.error()));
    }
  }

  void warn(std::string_view text) override { platform_.write_error(text); }

 private:
  const Platform& platform_;
};

int report_io_error(const Platform& platform, const IoError& error) {
  platform.write_error("error: io error when listing tests: " + describe_io_error(error) + "\n");
  return k_exit_failure;
}

}  // namespace

int run_harness(std::span<const std::string_view> arguments, std::span<const TestCase> tests,
                const Platform& platform) {
  HarnessOutput output(platform);
  ParseOutcome outcome = parse_command_line(arguments, *platform.environment, output);
  if (std::holds_alternative<HelpShown>(outcome)) {
    return k_exit_success;
  }
  if (const auto* refusal = std::get_if<Refused>(&outcome)) {
    platform.write_error("error: " + refusal->message + "\n");
    return k_exit_failure;
  }
  const RunOptions& options = std::get<Parsed>(outcome).options;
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
