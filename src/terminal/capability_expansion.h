#pragma once
// expand_capability and format_number: the terminfo parameter language for the string
// capabilities that set a colour or reset attributes.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/expected.h"

namespace hwsuite {

// The static variables "A" to "Z" and the dynamic variables "a" to "z", all 0 when made.
struct CapabilityVariables {
  std::array<std::int32_t, 26> static_variables{};
  std::array<std::int32_t, 26> dynamic_variables{};
};

struct FormatFlags {
  std::uint64_t width = 0;
  std::uint64_t precision = 0;
  bool alternate = false;
  bool left = false;
  bool sign = false;
  bool space = false;
};

enum class Conversion : std::uint8_t { d, o, x, upper_x, s };

// Expands `capability` with up to nine `parameters` (more are ignored, missing ones are 0).
// Returns the expanded bytes, or the message of the first error; `variables` keep whatever
// the expansion stored before an error.
Expected<std::string, std::string> expand_capability(std::string_view capability,
                                                     std::span<const std::int32_t> parameters,
                                                     CapabilityVariables& variables);

// One number conversion of the expander.
Expected<std::string, std::string> format_number(std::int32_t number, Conversion conversion,
                                                 const FormatFlags& flags);

}  // namespace hwsuite
