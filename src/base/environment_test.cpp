#include "base/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string_view>

namespace hwsuite {
namespace {

TEST(EnvironmentNamePrefix, MatchesTheStartOfANameOnly) {
  const Environment environment{{"TERM", "TEST_X"}, {"XML_OUT", ""}, {"A", "B"}};
  struct Case {
    std::string_view prefix;
    bool found;
  };
  const Case cases[] = {
      {"TE", true},     {"TERM", true}, {"TEST", false},  // in a value, not a name
      {"TERMS", false}, {"A", true},    {"XML_OUTPUT_FILE", false},
      {"a", false},     {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(environment.has_name_starting_with(c.prefix), c.found);
  }
  EXPECT_FALSE(Environment{}.has_name_starting_with("A"));
  EXPECT_TRUE(environment.has_name_starting_with("TEST", "XML_"));
  EXPECT_TRUE(environment.has_name_starting_with("", "A"));
  EXPECT_FALSE(environment.has_name_starting_with("TEST", "XML_OUTPUT_FILE"));
}

TEST(EnvironmentNamePrefix, LooksThroughTheProcessEnvironment) {
  ::setenv("HWSUITE_PREFIX_PROBE_7", "1", 1);
  const Environment environment = Environment::capture();
  EXPECT_TRUE(environment.has_name_starting_with("HWSUITE_PREFIX_PROBE"));
  EXPECT_TRUE(environment.has_name_starting_with("HWSUITE_PREFIX_PROBE_7"));
  EXPECT_FALSE(environment.has_name_starting_with("HWSUITE_PREFIX_PROBE_8"));
  EXPECT_FALSE(environment.has_name_starting_with("HWSUITE_PREFIX_PROBE_70"));
  EXPECT_FALSE(environment.has_name_starting_with(""));
  EXPECT_TRUE(environment.has_name_starting_with("NOT_THERE_", "HWSUITE_PREFIX_PROBE"));
  EXPECT_FALSE(environment.has_name_starting_with("NOT_THERE_", "HWSUITE_PREFIX_PROBE_8"));
  ::unsetenv("HWSUITE_PREFIX_PROBE_7");
}

}  // namespace
}  // namespace hwsuite
