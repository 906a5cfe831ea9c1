#pragma once
// Integers as plain decimal digits: no sign for unsigned values, no leading zeros, no grouping.

#include <charconv>
#include <concepts>
#include <string>

namespace hwsuite {

template <std::integral Integer>
std::string decimal(Integer value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

}  // namespace hwsuite
