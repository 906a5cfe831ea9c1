/*
 * Decides whether unstable options are allowed from the "-Z" value and the
 * UNSTABLE_OPTIONS_ALLOWED variable. It also builds the refusals for gated flags, options and
 * formats from one sentence pattern.
 */
#include "cli/unstable_gate.h"

#include "cli/environment_settings.h"

namespace hwsuite {

namespace {

// For example, ("shuffle-seed", "option") gives: The "shuffle-seed" option is only accepted on the
// nightly compiler with -Z unstable-options.
std::string gated_refusal(std::string_view name, std::string_view noun) {
  std::string message = "The \"";
  message += name;
  message += "\" ";
  message += noun;
  message += " is only accepted on the nightly compiler with -Z unstable-options";
  return message;
}

}  // namespace

Expected<bool, std::string> check_unstable_gate(std::optional<std::string_view> z_value,
                                                const Environment& environment) {
  // Without "-Z" the answer is plainly false, and the environment is not read.
  if (!z_value) {
    return false;
  }
  // The variable is checked before the value, so without it any "-Z" value gets this refusal
  // rather than "Unrecognized option".
  if (!read_variable(environment, "UNSTABLE_OPTIONS_ALLOWED")) {
    return unexpected(std::string("the option `Z` is only accepted on the nightly compiler"));
  }
  if (*z_value != "unstable-options") {
    return unexpected(std::string("Unrecognized option to `Z`"));
  }
  return true;
}

std::string gated_flag_refusal(std::string_view flag) { return gated_refusal(flag, "flag"); }

std::string gated_option_refusal(std::string_view option) {
  return gated_refusal(option, "option");
}

std::string gated_format_refusal(std::string_view format) {
  return gated_refusal(format, "format");
}

}  // namespace hwsuite
