#include "report/seconds_text.h"

#include <charconv>

namespace hwsuite {

namespace {

// Room for the integer digits of the largest double (309) and the fraction of the smallest.
constexpr std::size_t k_buffer_size = 1100;

}  // namespace

namespace {

std::string fixed_seconds(double seconds, int decimals) {
  char buffer[k_buffer_size];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string two_decimal_seconds(double seconds) { return fixed_seconds(seconds, 2); }

std::string three_decimal_seconds(double seconds) { return fixed_seconds(seconds, 3); }

std::string shortest_seconds(double seconds) {
  char buffer[k_buffer_size];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

}  // namespace hwsuite
