#pragma once
// For the few tests that compare with files of the machine itself (the terminal database):
// on a developer's machine a missing file skips the test with its reason; under CI (CI=true),
// where the machine is set up to have them, it fails the test instead, so that a test that
// checks nothing can never pass there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace hwsuite {

inline bool running_under_ci() {
  const char* value = std::getenv("CI");
  return value != nullptr && std::string_view(value) == "true";
}

}  // namespace hwsuite

// Ends the current test: skipped with `reason`, or failed under CI.
#define HWSUITE_SKIP_UNLESS_CI(reason)                              \
  do {                                                              \
    if (::hwsuite::running_under_ci()) {                            \
      FAIL() << (reason) << " (CI=true: the machine must have it)"; \
    }                                                               \
    GTEST_SKIP() << (reason);                                       \
  } while (false)
