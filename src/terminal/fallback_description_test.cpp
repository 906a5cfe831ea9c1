/*
 * Checks that the fallback description equals one built by hand from the same name and
 * capabilities, and that it differs from an empty description.
 */
#include "terminal/fallback_description.h"

#include <hwsuite/hwsuite.h>

namespace hwsuite {
namespace {

HW_SUITE(terminal::fallback_description);

HW_TEST(holds_exactly_the_built_in_capabilities) {
  TerminalDescription expected;
  expected.names = {"cygwin"};
  HW_ASSERT(expected.set_number("colors", 8));
  HW_ASSERT(expected.set_string("sgr0", "\x1b[0m"));
  HW_ASSERT(expected.set_string("bold", "\x1b[1m"));
  HW_ASSERT(expected.set_string("setaf", "\x1b[3%p1%dm"));
  HW_ASSERT(expected.set_string("setab", "\x1b[4%p1%dm"));
  // Equality covers every capability, so nothing else is set.
  HW_CHECK(mintty_description() == expected);
  // This fails if equality treats any two descriptions as equal.
  HW_CHECK(!(mintty_description() == TerminalDescription()));
}

}  // namespace
}  // namespace hwsuite
