// Tests named by sentences, with the punctuation of real suites' names.

#include <hwsuite/hwsuite.h>

namespace {

struct Parser {
  void SetUp() { ready = true; }
  bool ready = false;
};

}  // namespace

HW_TEST_CASE("outside any suite") {}

HW_SUITE(cli);

HW_TEST_CASE("Users can disable default -v/--version") {}
HW_TEST_CASE("a 'quoted' \"name\" with $HOME, (parens), {braces}, #hash and \\ back") {}
HW_TEST_CASE("fails when the value is empty: 100%") { HW_ASSERT_EQ(1 + 1, 3); }
HW_TEST_CASE_F(Parser, "a fixture's test, named by a sentence") { HW_ASSERT(ready); }
HW_TEST_CASE("naïve UTF-8 — accepted") {}
HW_TEST(an_identifier) {}
