#pragma once
// For the few tests that compare with files of the machine itself (the terminal database):
// on a developer's machine a missing file skips the test with its reason; under CI (CI=true),
// where the machine is set up to have them, it fails the test instead, so that a test that
// checks nothing can never pass there.

#include <hwsuite/hwsuite.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace hwsuite {

inline bool running_under_ci() {
  const char* value = std::getenv("CI");
  return value != nullptr && std::string_view(value) == "true";
}

}  // namespace hwsuite

// Ends the current test: skipped with `reason` (text), or failed under CI.
#define HWSUITE_SKIP_UNLESS_CI(reason)                                                  \
  do {                                                                                  \
    const std::string hwsuite_skip_reason_(reason);                                     \
    if (::hwsuite::running_under_ci()) {                                                \
      HW_FAIL((hwsuite_skip_reason_ + " (CI=true: the machine must have it)").c_str()); \
    }                                                                                   \
    HW_SKIP(hwsuite_skip_reason_.c_str());                                              \
  } while (false)
