#pragma once
// The gate on unstable options: "-Z unstable-options" together with UNSTABLE_OPTIONS_ALLOWED,
// and the refusals of the options and values it guards.

#include <optional>
#include <string>
#include <string_view>

#include "base/environment.h"
#include "base/expected.h"

namespace hwsuite {

// Whether unstable options are allowed, given the "-Z" value (nothing when "-Z" was not
// given), or the refusal message. UNSTABLE_OPTIONS_ALLOWED is read only when "-Z" is given.
Expected<bool, std::string> check_unstable_gate(std::optional<std::string_view> z_value,
                                                const Environment& environment);

// The refusal of a gated flag (`flag` without dashes), of "--shuffle-seed", and of a gated
// format value ("json" or "junit").
std::string gated_flag_refusal(std::string_view flag);
std::string gated_option_refusal(std::string_view option);
std::string gated_format_refusal(std::string_view format);

}  // namespace hwsuite
