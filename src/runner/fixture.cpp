// Running a fixture's test: set-up, body and tear-down, each failure kept.

#include <exception>

#include "hwsuite/hwsuite.h"

namespace hwsuite::detail {

void run_fixture(void* (*set_up)(), void (*body)(void*), void (*tear_down)(void*)) {
  void* const test = set_up();  // a set-up that fails ends the test with its failure
  std::exception_ptr failure;
  try {
    body(test);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    tear_down(test);
  } catch (...) {
    if (!failure) {
      failure = std::current_exception();
    }
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

}  // namespace hwsuite::detail
