// Feeds whatever a test might print to the JSON and XML escapes of the reports, and checks
// that the result is always a well-formed JSON string body and well-formed XML text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "report/json_writer.h"
#include "report/junit_writer.h"

namespace {

void check(bool condition) {
  if (!condition) {
    __builtin_trap();
  }
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The inside of a JSON string: valid UTF-8, no raw control character or quote, and only the
// escapes JSON defines.
void check_json_string(std::string_view text) {
  check(hwsuite::is_valid_utf8(text));
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    check(byte >= 0x20 && byte != '"');
    if (byte != '\\') {
      continue;
    }
    check(i + 1 < text.size());
    const char escape = text[++i];
    if (escape == 'u') {
      check(i + 4 < text.size());
      for (int k = 1; k <= 4; ++k) {
        check(is_hex(text[i + static_cast<std::size_t>(k)]));
      }
      i += 4;
    } else {
      check(std::string_view("\"\\/bfnrt").find(escape) != std::string_view::npos);
    }
  }
}

// U+FFFE and U+FFFF: valid UTF-8, and yet no XML character.
bool has_xml_noncharacter(std::string_view text) {
  return text.find("\xEF\xBF\xBE") != std::string_view::npos ||
         text.find("\xEF\xBF\xBF") != std::string_view::npos;
}

// XML text for an attribute or an element of a one-line document: valid UTF-8, no character
// XML cannot carry, no raw markup, and only the references the writer uses.
void check_xml_text(std::string_view text) {
  check(hwsuite::is_valid_utf8(text));
  check(!has_xml_noncharacter(text));
  constexpr std::string_view k_references[] = {"&amp;",  "&lt;",  "&gt;",  "&quot;",
                                               "&apos;", "&#10;", "&#13;", "&#9;"};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    check(byte >= 0x20 && byte != 0x7F && byte != '<' && byte != '>' && byte != '"' &&
          byte != '\'');
    if (byte == '&') {
      bool known = false;
      for (const std::string_view reference : k_references) {
        known = known || text.substr(i).starts_with(reference);
      }
      check(known);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string json;
  hwsuite::append_json_string(json, input);
  check_json_string(json);
  std::string xml;
  hwsuite::append_xml_text(xml, input);
  check_xml_text(xml);
  // Text that needs nothing escaped comes through unchanged.
  if (hwsuite::is_valid_utf8(input) &&
      input.find_first_of(std::string_view("\"\\&<>'\x7f", 8)) == std::string_view::npos) {
    bool plain = true;
    for (const char c : input) {
      plain = plain && static_cast<unsigned char>(c) >= 0x20;
    }
    if (plain) {
      check(json == input);
      check(xml == input || has_xml_noncharacter(input));
    }
  }
  return 0;
}
