#pragma once
// TestFailure: what a failed check throws to end a test, and the text of compared values.

#include <string>
#include <utility>

#include "hwsuite/hwsuite.h"

namespace hwsuite {

// Thrown by HW_ASSERT, HW_ASSERT_EQ, HW_ASSERT_NE and HW_FAIL. Not derived from
// std::exception, so that a test's own `catch (const std::exception&)` does not swallow it.
class TestFailure {
 public:
  explicit TestFailure(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

namespace detail {

class ValueText {
 public:
  std::string text;
  bool printable = false;
};

}  // namespace detail
}  // namespace hwsuite
