#include "report/seconds_text.h"

#include <charconv>

namespace hwsuite {

namespace {

// Room for the integer digits of the largest double (309) and the fraction of the smallest.
constexpr std::size_t k_buffer_size = 1100;

}  // namespace

std::string two_decimal_seconds(double seconds) {
  char buffer[k_buffer_size];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 2);
  return std::string(buffer, result.ptr);
}

std::string shortest_seconds(double seconds) {
  char buffer[k_buffer_size];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

}  // namespace hwsuite
