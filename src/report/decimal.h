#pragma once
// Unsigned integers as plain decimal digits.

#include <charconv>
#include <cstdint>
#include <string>

namespace hwsuite {

inline std::string decimal(std::uint64_t value) {
  char digits[20];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

}  // namespace hwsuite
