#pragma once
// run_harness: from the converted arguments to the exit status.

#include <span>
#include <string_view>

#include "entry/platform.h"
#include "runner/registry.h"

namespace hwsuite {

// Parses the command line, then prints help, refuses it with one error line, lists or runs
// `tests`. Returns the exit status: k_exit_success, or k_exit_failure after the error line.
// Fatal stops throw FatalError.
int run_harness(std::span<const std::string_view> arguments, const TestRegistry& tests,
                const Platform& platform);

}  // namespace hwsuite
