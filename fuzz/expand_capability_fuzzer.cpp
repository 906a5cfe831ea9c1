// Feeds expand_capability a few parameters and a capability taken from the input.
//
// Input layout: one byte whose value modulo 10 is the parameter count, that many 4-byte
// little-endian parameters, then the capability.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "terminal/capability_expansion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t count = data[0] % 10U;
  std::size_t offset = 1;
  std::vector<std::int32_t> parameters;
  for (std::size_t i = 0; i < count && offset + 4 <= size; ++i, offset += 4) {
    const std::uint32_t pattern = static_cast<std::uint32_t>(data[offset]) |
                                  static_cast<std::uint32_t>(data[offset + 1]) << 8 |
                                  static_cast<std::uint32_t>(data[offset + 2]) << 16 |
                                  static_cast<std::uint32_t>(data[offset + 3]) << 24;
    parameters.push_back(static_cast<std::int32_t>(pattern));
  }
  const std::string_view capability(reinterpret_cast<const char*>(data + offset), size - offset);
  hwsuite::CapabilityVariables variables;
  // Run twice so that the second expansion sees the variables the first one stored.
  for (int round = 0; round < 2; ++round) {
    const auto result = hwsuite::expand_capability(capability, parameters, variables);
    if (result && result->size() > hwsuite::k_max_expansion_size) {
      __builtin_trap();  // the output of an expansion is bounded, however wide its items
    }
  }
  return 0;
}
