#pragma once
// A test that ends the harness's process while it runs there: whichever way it does it
// (exit, quick_exit, _exit, _Exit), the run never ends with the status of a run that passed,
// and standard error names the test.

#include "runner/test_case.h"

namespace hwsuite {

// While it lives, this process runs tests in process, the test named by running() at a
// time. A test that ends the process meanwhile ends it with status 101 after the line
// "error: test NAME ended the harness's process while it ran" on the harness's standard
// error. A process that the test started (forked, cloned) ends as it asks.
class TestsInThisProcess {
 public:
  TestsInThisProcess();
  ~TestsInThisProcess();
  TestsInThisProcess(const TestsInThisProcess&) = delete;
  TestsInThisProcess& operator=(const TestsInThisProcess&) = delete;

  // The test that runs now; nullptr between tests.
  void running(const TestCase* test);

 private:
  const TestCase* previous_test_;
  long previous_process_;
};

// Ends the process at once with `status`, as the system call does: no exit handler runs, and
// nothing of the harness's own _exit.
[[noreturn]] void end_process(int status);

}  // namespace hwsuite
