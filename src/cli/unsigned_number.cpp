/*
 * Reads an unsigned 64-bit decimal number one digit at a time, stopping at the first problem, and
 * maps each error kind to a fixed message.
 */
#include "cli/unsigned_number.h"

namespace hwsuite {

Expected<std::uint64_t, NumberError> read_unsigned(std::string_view text) {
  if (text.empty()) {
    return unexpected(NumberError::empty);
  }
  std::string_view digits = text;
  if (digits.front() == '+') {
    digits.remove_prefix(1);
    // A lone "+" counts as a bad digit, not as empty text.
    if (digits.empty()) {
      return unexpected(NumberError::invalid_digit);
    }
  }
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return unexpected(NumberError::invalid_digit);
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // This runs before the multiply, so the value never wraps. With value 1844674407370955161 and
    // digit 6, (UINT64_MAX - 6) / 10 is 1844674407370955160, so the result is too_large; digit 5
    // passes and gives UINT64_MAX.
    if (value > (UINT64_MAX - digit) / 10) {
      return unexpected(NumberError::too_large);
    }
    value = value * 10 + digit;
  }
  return value;
}

std::string_view number_error_reason(NumberError error) {
  switch (error) {
    case NumberError::empty:
      return "cannot parse integer from empty string";
    case NumberError::invalid_digit:
      return "invalid digit found in string";
    case NumberError::too_large:
      // too_large shares the message returned after the switch.
      break;
  }
  return "number too large to fit in target type";
}

}  // namespace hwsuite
