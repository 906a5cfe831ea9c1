#include "report/seconds_text.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "base/decimal.h"

namespace hwsuite {

namespace {

// Room for the integer digits of the largest double (309) and the fraction of the smallest.
constexpr std::size_t k_buffer_size = 1100;

// `seconds` in hundredths, the exact value rounded to the nearest and a tie to even, when
// +0 <= `seconds` < 2^53; nothing otherwise (-0 included, which the library writes "-0.00"). The
// same rounding as the library's, without its general machinery: a double is a 53-bit integer times
// a power of two, so the hundredths are that integer times 100 (below 2^60), shifted, with the bits
// shifted out deciding the rounding.
std::optional<std::uint64_t> rounded_hundredths(double seconds) {
  if (!(seconds >= 0.0 && seconds < 0x1p53)) {
    return std::nullopt;
  }
  const auto bits = std::bit_cast<std::uint64_t>(seconds);
  if (bits >> 63 != 0) {
    return std::nullopt;
  }
  const auto biased_exponent = static_cast<int>(bits >> 52);
  if (biased_exponent == 0) {
    return 0;  // zero, or so small that it is far below half a hundredth
  }
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
  const int shift = 1075 - biased_exponent;  // seconds = mantissa / 2^shift, shift >= 0 here
  const std::uint64_t hundredths = mantissa * 100;
  if (shift == 0) {
    return hundredths;
  }
  if (shift > 60) {
    return 0;  // below 2^60 / 2^61: less than half a hundredth
  }
  const std::uint64_t whole = hundredths >> shift;
  const std::uint64_t rest = hundredths & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return rest > half || (rest == half && whole % 2 == 1) ? whole + 1 : whole;
}

std::string fixed_seconds(double seconds, int decimals) {
  char buffer[k_buffer_size];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string two_decimal_seconds(double seconds) {
  if (const auto hundredths = rounded_hundredths(seconds)) {
    const DecimalDigits whole_digits(*hundredths / 100);
    const std::string_view whole = whole_digits.view();
    char buffer[32];
    std::memcpy(buffer, whole.data(), whole.size());
    char* end = buffer + whole.size();
    const auto fraction = static_cast<char>(*hundredths % 100);
    *end++ = '.';
    *end++ = static_cast<char>('0' + fraction / 10);
    *end++ = static_cast<char>('0' + fraction % 10);
    return std::string(buffer, end);
  }
  return fixed_seconds(seconds, 2);
}

std::string three_decimal_seconds(double seconds) { return fixed_seconds(seconds, 3); }

std::string shortest_seconds(double seconds) {
  char buffer[k_buffer_size];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::string shortest_seconds(const ElapsedTime& elapsed) {
  if (elapsed.seconds != 0) {
    return shortest_seconds(elapsed.as_seconds());
  }
  // Below a second the double is the nanoseconds divided by 1e9, rounded once to the nearest:
  // the decimal "0.{nanoseconds}" reads back as it, and with at most 9 significant digits no
  // shorter decimal does. So the digits are the nanoseconds' own, trailing zeros dropped.
  if (elapsed.nanoseconds == 0) {
    return "0";
  }
  char text[] = "0.000000000";
  std::uint32_t rest = elapsed.nanoseconds;
  for (std::size_t at = 10; at >= 2; --at) {
    text[at] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  std::size_t length = 11;
  while (text[length - 1] == '0') {
    --length;
  }
  return std::string(text, length);
}

}  // namespace hwsuite
