#include "terminal/fallback_description.h"

#include <gtest/gtest.h>

namespace hwsuite {
namespace {

TEST(MinttyDescription, HoldsExactlyTheBuiltInCapabilities) {
  TerminalDescription expected;
  expected.names = {"cygwin"};
  ASSERT_TRUE(expected.set_number("colors", 8));
  ASSERT_TRUE(expected.set_string("sgr0", "\x1b[0m"));
  ASSERT_TRUE(expected.set_string("bold", "\x1b[1m"));
  ASSERT_TRUE(expected.set_string("setaf", "\x1b[3%p1%dm"));
  ASSERT_TRUE(expected.set_string("setab", "\x1b[4%p1%dm"));
  // Equality covers every capability, so nothing else is set.
  EXPECT_TRUE(mintty_description() == expected);
  EXPECT_FALSE(mintty_description() == TerminalDescription());
}

}  // namespace
}  // namespace hwsuite
