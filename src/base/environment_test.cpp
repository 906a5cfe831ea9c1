#include "base/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string_view>

namespace hwsuite {
namespace {

TEST(EnvironmentNamePrefixes, MatchTheStartOfANameOnly) {
  const Environment environment{{"TERM", "TEST_X"}, {"XML_OUT", ""}, {"A", "B"}};
  struct Case {
    std::initializer_list<std::string_view> prefixes;
    bool found;
  };
  const Case cases[] = {
      {{"TE"}, true},           {{"TERM"}, true},
      {{"TEST"}, false},  // in a value, not a name
      {{"TERMS"}, false},       {{"XML_OUTPUT_FILE"}, false},
      {{"TEST", "XML_"}, true}, {{"Q", "A"}, true},
      {{"a"}, false},           {{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefixes.size() > 0 ? *c.prefixes.begin() : "(none)");
    EXPECT_EQ(environment.has_name_starting_with({c.prefixes.begin(), c.prefixes.size()}), c.found);
  }
  const std::string_view any[] = {"A"};
  EXPECT_FALSE(Environment{}.has_name_starting_with(any));
}

TEST(EnvironmentNamePrefixes, LookThroughTheProcessEnvironment) {
  ::setenv("HWSUITE_PREFIX_PROBE_7", "1", 1);
  const Environment environment = Environment::capture();
  const std::string_view present[] = {"NOT_THERE_", "HWSUITE_PREFIX_PROBE"};
  const std::string_view absent[] = {"HWSUITE_PREFIX_PROBE_8", "HWSUITE_PREFIX_PROBE_70"};
  EXPECT_TRUE(environment.has_name_starting_with(present));
  EXPECT_FALSE(environment.has_name_starting_with(absent));
  ::unsetenv("HWSUITE_PREFIX_PROBE_7");
}

}  // namespace
}  // namespace hwsuite
