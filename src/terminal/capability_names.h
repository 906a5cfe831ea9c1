#pragma once
// The standard capability names of the compiled terminal description format, in file order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace hwsuite {

// The predefined capabilities of the compiled format, in the standard's order and number
// (the obsolete and extension entries at the end of each list included).
inline constexpr std::size_t k_boolean_capability_count = 44;
inline constexpr std::size_t k_number_capability_count = 39;
inline constexpr std::size_t k_string_capability_count = 414;

enum class CapabilityType : std::uint8_t { boolean, number, string };

// The name under which the capability at `index` of `type` is stored: its capname (such as
// "colors", "setaf"), or its long name for the 124 string capabilities keyed so (such as
// "bell", "key_f1"). `index` must be below the count of `type`.
std::string_view capability_name(CapabilityType type, std::size_t index);

// The position of the capability of `type` stored under `name`, when there is one.
std::optional<std::size_t> capability_index(CapabilityType type, std::string_view name);

}  // namespace hwsuite
