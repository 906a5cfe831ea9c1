/*
 * Checks has_name_starting_with against a fixed set of entries and against the live process
 * environment, including pairs of prefixes and the empty prefix.
 */
#include "base/environment.h"

#include <hwsuite/hwsuite.h>
#include <stdlib.h>

#include <string_view>

namespace hwsuite {
namespace {

HW_SUITE(base::environment);

HW_TEST(name_prefix_matches_the_start_of_a_name_only) {
  // TEST_X sits only in a value and XML_OUT is shorter than XML_OUTPUT_FILE, so these entries
  // separate a name prefix from value text and from a longer name.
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
    HW_CHECK_EQ(environment.has_name_starting_with(c.prefix), c.found, "prefix ", c.prefix);
  }
  HW_CHECK(!Environment{}.has_name_starting_with("A"));
  HW_CHECK(environment.has_name_starting_with("TEST", "XML_"));
  // An empty first prefix is skipped while the second still matches A.
  HW_CHECK(environment.has_name_starting_with("", "A"));
  HW_CHECK(!environment.has_name_starting_with("TEST", "XML_OUTPUT_FILE"));
}

HW_TEST(name_prefix_looks_through_the_process_environment) {
  ::setenv("HWSUITE_PREFIX_PROBE_7", "1", 1);
  // Captured after setenv, since capture reads the process table as it stands and setenv may
  // change that table.
  const Environment environment = Environment::capture();
  HW_CHECK(environment.has_name_starting_with("HWSUITE_PREFIX_PROBE"));
  HW_CHECK(environment.has_name_starting_with("HWSUITE_PREFIX_PROBE_7"));
  HW_CHECK(!environment.has_name_starting_with("HWSUITE_PREFIX_PROBE_8"));
  // The entry goes on with "=" where this prefix wants a further 0, so the comparison fails there.
  HW_CHECK(!environment.has_name_starting_with("HWSUITE_PREFIX_PROBE_70"));
  HW_CHECK(!environment.has_name_starting_with(""));
  HW_CHECK(environment.has_name_starting_with("NOT_THERE_", "HWSUITE_PREFIX_PROBE"));
  HW_CHECK(!environment.has_name_starting_with("NOT_THERE_", "HWSUITE_PREFIX_PROBE_8"));
  ::unsetenv("HWSUITE_PREFIX_PROBE_7");
}

}  // namespace
}  // namespace hwsuite
