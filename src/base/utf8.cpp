/*
 * Checks, measures and decodes UTF-8 under strict rules. A lead byte's range fixes the sequence
 * length and the allowed range of its second byte, which shuts out overlong forms, surrogates and
 * values past U+10FFFF. utf8_sequence_length holds those rules. is_valid_utf8 walks a string with
 * it, and escape_invalid_utf8 uses it to choose which bytes pass through unchanged and which
 * become escapes.
 */
#include "base/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hwsuite {

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at) {
  if (at >= bytes.size()) {
    return 0;
  }
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) {
    return 1;
  }
  // low and high bound only the second byte; every later byte is a plain continuation, 80 to BF.
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) {
      low = 0xA0;  // no overlong three-byte forms
    } else if (lead == 0xED) {
      high = 0x9F;  // no surrogates
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) {
      low = 0x90;  // no overlong four-byte forms
    } else if (lead == 0xF4) {
      high = 0x8F;  // nothing past U+10FFFF
    }
  } else {
    return 0;
  }
  // This is checked before any continuation byte is read, so a sequence cut off at the end gives 0
  // without reading past the view.
  if (bytes.size() - at < length) {
    return 0;
  }
  if (byte(at + 1) < low || byte(at + 1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
      return 0;
    }
  }
  return length;
}

std::uint32_t utf8_code_point(std::string_view sequence) {
  const auto lead = static_cast<std::uint8_t>(sequence.front());
  const std::size_t length = sequence.size();
  // The lead keeps 7, 5, 4 or 3 payload bits by length, and each continuation adds 6: D0 80 gives
  // 0x10 << 6 | 0 = 0x400.
  std::uint32_t code_point = length == 1   ? lead
                             : length == 2 ? lead & 0x1Fu
                             : length == 3 ? lead & 0x0Fu
                                           : lead & 0x07u;
  for (std::size_t i = 1; i < length; ++i) {
    code_point = code_point << 6 | (static_cast<std::uint8_t>(sequence[i]) & 0x3Fu);
  }
  return code_point;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // ASCII is the common case, and is taken eight bytes at a time where there are eight.
    if (bytes.size() - at >= 8) {
      // memcpy reads the eight bytes at any alignment; byte order does not matter because the mask
      // tests the top bit of every byte.
      std::uint64_t word = 0;
      std::memcpy(&word, bytes.data() + at, 8);
      if ((word & 0x8080808080808080u) == 0) {
        at += 8;
        continue;
      }
    }
    // A word with any high bit falls through to one byte at a time, and the word test is tried
    // again from the next position.
    if (static_cast<std::uint8_t>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = utf8_sequence_length(bytes, at);
    if (length == 0) {
      return false;
    }
    at += length;
  }
  return true;
}

std::string escape_invalid_utf8(std::string_view bytes, bool line_feed_as_n) {
  constexpr char k_hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() + 8);
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t length = utf8_sequence_length(bytes, at);
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    // A C1 control character (U+0080 to U+009F, C2 80 to C2 9F) is escaped byte by byte.
    const bool c1_control =
        length == 2 && lead == 0xC2 && static_cast<std::uint8_t>(bytes[at + 1]) <= 0x9F;
    if (length > 1 && !c1_control) {
      text.append(bytes.substr(at, length));
      at += length;
      continue;
    }
    if (length == 1 && lead >= 0x20 && lead != 0x7F && lead != '\\' && lead != '"') {
      text += static_cast<char>(lead);
    } else if (length == 1 && (lead == '\\' || lead == '"')) {
      text += '\\';
      text += static_cast<char>(lead);
    } else if (line_feed_as_n && lead == '\n') {
      text += "\\n";
    } else {
      // An invalid byte, a C0 control or DEL gives one escape; a C1 control gives two, one per
      // byte, and the extra step past its second byte comes before the shared increment.
      for (std::size_t i = 0; i < (c1_control ? 2 : 1); ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[at + i]);
        text += "\\x";
        text += k_hex[byte >> 4];
        text += k_hex[byte & 0x0F];
      }
      at += c1_control ? 1 : 0;
    }
    ++at;
  }
  return text;
}

}  // namespace hwsuite
