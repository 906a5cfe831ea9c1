/*
 * Checks read_unsigned against a table of texts. Each text carries either its expected value or
 * its expected error message. The cases cover signs, whitespace, separators, a base prefix, a
 * non-ASCII digit and both sides of the UINT64_MAX boundary.
 */
#include "cli/unsigned_number.h"

#include <hwsuite/hwsuite.h>

#include <optional>

namespace hwsuite {
namespace {

HW_SUITE(cli::unsigned_number);

HW_TEST(read_unsigned_reads_decimal_digits_or_gives_the_first_problem) {
  // A case with a value expects success. A case without one expects failure, and only then is
  // `reason` compared.
  struct Case {
    const char* text;
    std::optional<std::uint64_t> value;
    const char* reason;
  };
  const Case cases[] = {
      {"0", 0, nullptr},
      {"007", 7, nullptr},
      {"+3", 3, nullptr},
      {"+0", 0, nullptr},
      {"18446744073709551615", UINT64_MAX, nullptr},
      {"", std::nullopt, "cannot parse integer from empty string"},
      {"+", std::nullopt, "invalid digit found in string"},
      {"-", std::nullopt, "invalid digit found in string"},
      {"-3", std::nullopt, "invalid digit found in string"},
      {"++3", std::nullopt, "invalid digit found in string"},
      {" 3", std::nullopt, "invalid digit found in string"},
      {"3 ", std::nullopt, "invalid digit found in string"},
      {"1_000", std::nullopt, "invalid digit found in string"},
      {"0x10", std::nullopt, "invalid digit found in string"},
      {"\u0663", std::nullopt, "invalid digit found in string"},  // a digit, not an ASCII one
      {"18446744073709551616", std::nullopt, "number too large to fit in target type"},
      {"99999999999999999999", std::nullopt, "number too large to fit in target type"},
      // Read from left to right: the overflow comes before the bad character.
      {"99999999999999999999x", std::nullopt, "number too large to fit in target type"},
      {"1x99999999999999999999", std::nullopt, "invalid digit found in string"},
  };
  for (const Case& c : cases) {
    // The text is captured so that a failing case names its input.
    HW_CAPTURE(c.text);
    const auto result = read_unsigned(c.text);
    if (c.value) {
      HW_ASSERT(result);
      HW_CHECK_EQ(*result, *c.value);
    } else {
      HW_ASSERT(!result);
      // The message is compared rather than the enum, so number_error_reason is checked at the
      // same time.
      HW_CHECK_EQ(number_error_reason(result.error()), c.reason);
    }
  }
}

}  // namespace
}  // namespace hwsuite
