// A test executable whose first test leaves a thread behind that writes lines to standard
// output and standard error for as long as the process lives: between the tests, while the
// harness writes its report, and after it.

#include <hwsuite/hwsuite.h>
#include <unistd.h>

#include <thread>

namespace {

void keep_writing() {
  for (;;) {
    static_cast<void>(::write(STDOUT_FILENO, "stray line on standard output\n", 30));
    static_cast<void>(::write(STDERR_FILENO, "stray line on standard error\n", 29));
    ::usleep(50);
  }
}

// Each test gives the thread time to write while it runs, and the harness between tests.
void pause_a_little() { ::usleep(3'000); }

constexpr int k_rounds[12] = {};

}  // namespace

HW_TEST(a_leaves_a_thread_writing) { std::thread(keep_writing).detach(); }

HW_TEST_EACH(b_passes, k_rounds, round) { pause_a_little(); }

HW_TEST(c_fails) {
  pause_a_little();
  HW_FAIL("a failure to report");
}
