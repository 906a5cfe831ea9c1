// A test that fails when asked to, so that a failing unit test is seen to fail the run with
// its whole failure text (tests/test_unit_tests.py runs it both ways).

#include <hwsuite/hwsuite.h>
#include <stdlib.h>

#include <string>
#include <string_view>

namespace hwsuite {
namespace {

HW_SUITE(entry::deliberate_failure);

bool asked_to_fail() {
  const char* value = ::getenv("HWSUITE_UNIT_TESTS_FAIL_ON_PURPOSE");
  return value != nullptr && std::string_view(value) == "1";
}

HW_TEST(fails_only_when_asked) {
  const std::string verdict = asked_to_fail() ? "fail" : "pass";
  HW_CHECK_EQ(verdict, "pass", "HWSUITE_UNIT_TESTS_FAIL_ON_PURPOSE=1 asks this test to fail");
}

}  // namespace
}  // namespace hwsuite
