#include "runner/process_exit.h"

#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "base/fatal_error.h"
#include "base/system.h"
#include "runner/worker_output.h"

namespace hwsuite {

namespace {

// The test running in process and the process it runs in (0: none). Read by the exit paths
// below, which may run on any thread, in a signal handler, or in a process that the test
// started with the harness's memory (vfork).
const TestCase* volatile running_test = nullptr;
volatile long running_process = 0;

long this_process() { return ::syscall(SYS_getpid); }

// When a test runs in this process: says which on the harness's standard error and ends the
// process with 101. Otherwise returns. Uses nothing that a signal handler may not.
void end_for_a_test_in_process() {
  const TestCase* test = running_test;
  if (test == nullptr || running_process != this_process()) {
    return;
  }
  running_test = nullptr;
  constexpr char k_before[] = "error: test ";
  constexpr char k_after[] = " ended the harness's process while it ran\n";
  iovec pieces[3] = {{const_cast<char*>(k_before), sizeof k_before - 1},
                     {const_cast<char*>(test->name.data()), test->name.size()},
                     {const_cast<char*>(k_after), sizeof k_after - 1}};
  const int descriptor = harness_descriptors().error;
  ssize_t written = 0;
  do {
    written = ::writev(descriptor, pieces, 3);
  } while (written < 0 && errno == EINTR);
  // What a short write left, piece by piece.
  std::size_t done = written > 0 ? static_cast<std::size_t>(written) : 0;
  for (const iovec& piece : pieces) {
    if (done >= piece.iov_len) {
      done -= piece.iov_len;
      continue;
    }
    static_cast<void>(write_all(
        descriptor,
        std::string_view(static_cast<const char*>(piece.iov_base) + done, piece.iov_len - done)));
    done = 0;
  }
  end_process(k_exit_failure);
}

}  // namespace

TestsInThisProcess::TestsInThisProcess()
    : previous_test_(running_test), previous_process_(running_process) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(end_for_a_test_in_process);
    std::at_quick_exit(end_for_a_test_in_process);
  }
  running_test = nullptr;
  running_process = this_process();
}

TestsInThisProcess::~TestsInThisProcess() {
  running_test = previous_test_;
  running_process = previous_process_;
}

void TestsInThisProcess::running(const TestCase* test) { running_test = test; }

void end_process(int status) {
  for (;;) {
    ::syscall(SYS_exit_group, status);
  }
}

}  // namespace hwsuite

// The C library's immediate exits, replaced in every program linked with the harness: a test
// that calls them in process is named and fails the run; otherwise they do what the C
// library's do. (exit and quick_exit reach the same check through their handlers above.)
// In a worker, what its buffered standard output holds is written first, as a worker whose
// output was unbuffered had written it.
extern "C" void _exit(int status) {
  hwsuite::end_for_a_test_in_process();
  hwsuite::write_pending_worker_output();
  hwsuite::end_process(status);
}

extern "C" void _Exit(int status) noexcept {
  hwsuite::end_for_a_test_in_process();
  hwsuite::write_pending_worker_output();
  hwsuite::end_process(status);
}
