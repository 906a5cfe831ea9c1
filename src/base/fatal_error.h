#pragma once
// FatalError, the one exception of the program, and the process exit statuses.

#include <string>
#include <utility>

namespace hwsuite {

inline constexpr int k_exit_success = 0;
inline constexpr int k_exit_failure = 101;

// A stop that no caller handles: a malformed environment setting, an argument that is not
// UTF-8, a wall clock before the Unix epoch, a usage text that could not be printed. Thrown
// where it is detected; only main catches it, reports `message` on standard error and exits
// with k_exit_failure.
class FatalError {
 public:
  explicit FatalError(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace hwsuite
