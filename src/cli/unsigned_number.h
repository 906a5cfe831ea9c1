#pragma once
// The one reader of unsigned decimal integers, for option values and environment variables.

#include <cstdint>
#include <string_view>

#include "base/expected.h"

namespace hwsuite {

enum class NumberError : std::uint8_t { empty, invalid_digit, too_large };

// An optional leading "+", then decimal digits only, at most 18446744073709551615; leading
// zeros are allowed. The text is read from left to right and the first problem met is the
// error.
Expected<std::uint64_t, NumberError> read_unsigned(std::string_view text);

// "cannot parse integer from empty string", "invalid digit found in string" or
// "number too large to fit in target type".
std::string_view number_error_reason(NumberError error);

}  // namespace hwsuite
