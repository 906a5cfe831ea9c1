// The text matchers' tests and descriptions, and the regular expressions behind `matches`.

#include "hwsuite/matchers.h"

#include <regex>
#include <string_view>

#include "runner/assertions.h"

namespace hwsuite::detail {

// Returns whether the text passes the test against operand: contains, starts_with and ends_with
// compare plain bytes, while matches leaves the switch for the regular expression below.
bool test_text(TextTest test, Text text, const std::string& operand) {
  const std::string_view value(text.data, text.size);
  switch (test) {
    case TextTest::contains:
      return value.find(operand) != std::string_view::npos;
    case TextTest::starts_with:
      return value.starts_with(operand);
    case TextTest::ends_with:
      return value.ends_with(operand);
    case TextTest::matches:
      break;
  }
  // regex_match needs the whole text to match, so the pattern "ab" fails on "xab". An operand that
  // is not a valid pattern makes the test false instead of throwing.
  try {
    return std::regex_match(value.begin(), value.end(), std::regex(operand));
  } catch (const std::regex_error&) {
    return false;  // its description says the pattern is invalid
  }
}

void describe_text_test(ValueWriter& out, TextTest test, const std::string& operand) {
  switch (test) {
    case TextTest::contains:
      out.write("a string containing ");
      break;
    case TextTest::starts_with:
      out.write("a string starting with ");
      break;
    case TextTest::ends_with:
      out.write("a string ending with ");
      break;
    case TextTest::matches:
      out.write("a string matching the regular expression ");
      break;
  }
  describe_string(out.text(), operand.data(), operand.size());
  if (test == TextTest::matches) {
    // Compiles the pattern only to learn whether it is valid, so a failed matches test says why it
    // could never pass.
    try {
      static_cast<void>(std::regex(operand));
    } catch (const std::regex_error& error) {
      out.write(" (which is not valid: ").write(error.what()).write(")");
    }
  }
}

}  // namespace hwsuite::detail
