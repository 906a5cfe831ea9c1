#pragma once
// Strict UTF-8 validation: no overlong forms, no surrogates, nothing past U+10FFFF.

#include <string>
#include <string_view>

namespace hwsuite {

bool is_valid_utf8(std::string_view bytes);

// `bytes` with every byte that is not part of a valid UTF-8 sequence written as \xHH, and
// backslashes, double quotes and control characters escaped, for quoting in a message.
std::string escape_invalid_utf8(std::string_view bytes);

}  // namespace hwsuite
