#pragma once
// Strict UTF-8 validation: no overlong forms, no surrogates, nothing past U+10FFFF.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hwsuite {

bool is_valid_utf8(std::string_view bytes);

// The length of the valid UTF-8 sequence that starts at `bytes[at]`, or 0 when none does
// (also when `at` is past the end).
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at = 0);

// The code point of `sequence`, which must be one valid UTF-8 sequence.
std::uint32_t utf8_code_point(std::string_view sequence);

// `bytes` with every byte that is not part of a valid UTF-8 sequence written as \xHH, and
// backslashes, double quotes and control characters (C0, DEL and C1) escaped, for quoting in a
// message: control characters as \xHH, a line feed as \n when `line_feed_as_n`.
std::string escape_invalid_utf8(std::string_view bytes, bool line_feed_as_n = false);

}  // namespace hwsuite
