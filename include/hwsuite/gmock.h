#pragma once
// gMock in hwsuite tests: include this header in the test files that use gMock, and link gMock
// and GoogleTest (Debian's libgmock-dev: -lgmock -lgtest). Every failure gMock reports (an
// unmet EXPECT_CALL when its mock is destroyed, an unexpected call, a call with arguments that
// match no expectation) is then recorded in the running hwsuite test with gMock's text and
// location, as a failed HW_CHECK would be: the test goes on and fails at its end. gMock's
// warnings (an uninteresting call) stay warnings, printed to the test's output.
//
// hwsuite's library does not depend on GoogleTest; only the programs that include this
// header do. Including it adds one listener to GoogleTest's list, when the program starts, and
// takes away GoogleTest's printer of failures (hwsuite's reports show them instead).

#include <gtest/gtest.h>

#include "hwsuite/hwsuite.h"

namespace hwsuite {
namespace gmock_adapter {

// Hands each failure GoogleTest hears of to hwsuite::report_failure. A failure without a
// location (gMock gives none for an unexpected call; its text names the EXPECT_CALLs it tried,
// with theirs) is recorded without one.
class FailureForwarder : public ::testing::EmptyTestEventListener {
 public:
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (result.failed()) {
      // gMock starts the text of a failure without a location (an unexpected call) with an
      // empty line; the record starts with the text itself.
      const char* text = result.message();
      while (*text == '\n') {
        ++text;
      }
      ::hwsuite::report_failure(result.file_name() != nullptr ? result.file_name() : "",
                                result.line_number(), text, false);
    }
  }
};

// Installs the forwarder once, however many files include this header.
inline bool install() {
  static const bool installed = [] {
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    listeners.Append(new FailureForwarder);
    return true;
  }();
  return installed;
}

}  // namespace gmock_adapter
}  // namespace hwsuite

namespace {
// Runs before main, in the programs that include this header only.
const bool hwsuite_gmock_installed = ::hwsuite::gmock_adapter::install();
}  // namespace
