// Running a fixture's test: set-up, body and tear-down, each failure recorded in turn.

#include "hwsuite/hwsuite.h"
#include "runner/recorder.h"

namespace hwsuite::detail {

void run_fixture(void* (*set_up)(), void (*body)(void*), void (*tear_down)(void*)) {
  // A set-up that fails ends the test with its failure: there is nothing to tear down.
  void* const test = set_up();
  bool stopped = false;
  try {
    body(test);
  } catch (...) {
    record_current_exception();
    stopped = true;
  }
  {
    // The tear-down runs to its end: a failed check in it is recorded, and so is an exception
    // that leaves it.
    const ChecksGoOn go_on;
    try {
      tear_down(test);
    } catch (...) {
      record_current_exception();
    }
  }
  if (stopped) {
    throw TestStop();  // the body's failure, or its skip, is recorded
  }
}

}  // namespace hwsuite::detail
