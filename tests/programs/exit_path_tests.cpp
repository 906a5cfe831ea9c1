// A test executable for the tools that look at a whole test process: a leak that only the
// leak check at exit sees, a function to break on in a debugger, and what a worker writes as
// it ends.

#include <hwsuite/hwsuite.h>

#include <cstdio>
#include <cstdlib>

// Where a debugger puts its breakpoint: called from a test body only.
extern "C" __attribute__((noinline)) void reached_in_a_test() {
  static volatile int calls = 0;
  calls = calls + 1;
}

namespace {

char* volatile g_allocation = nullptr;

void say_goodbye() { std::printf("goodbye from the exit handler\n"); }

}  // namespace

HW_TEST(a_passes) {}

HW_TEST(calls_the_marked_function) { reached_in_a_test(); }

HW_TEST(leaks) {
  if (std::getenv("EXIT_PATH_LEAK") != nullptr) {
    g_allocation = new char[4096];
    g_allocation[0] = 1;
    g_allocation = nullptr;  // lost
  }
}

HW_TEST(registers_an_exit_handler) {
  if (std::getenv("EXIT_PATH_HANDLER") != nullptr) {
    std::atexit(say_goodbye);
  }
}
