// A test executable whose tests do what a test should not: to its process group, its
// descriptors, its children, its process; for the process-level tests of a run that must
// survive them.

#include <fcntl.h>
#include <hwsuite/hwsuite.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A child that sleeps long past the run, after writing its process id to the file that
// HOSTILE_PID_FILE names (when set), so that the process-level test can look for it later.
// Returns once the child has written it.
void leave_a_sleeping_child() {
  int ready[2];
  if (::pipe(ready) != 0) {
    return;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (const char* path = std::getenv("HOSTILE_PID_FILE")) {
      if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%d\n", static_cast<int>(::getpid()));
        std::fclose(file);
      }
    }
    ::close(ready[1]);
    ::sleep(60);
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  static_cast<void>(::read(ready[0], &byte, 1));  // the end of file: the child has written
  ::close(ready[0]);
}

}  // namespace

HW_TEST(a_passes) { std::printf("a passes\n"); }

HW_TEST(b_signals_its_process_group) {
  std::printf("signalling the group\n");
  ::kill(0, SIGTERM);
  ::pause();
}

HW_TEST(c_drops_o_append_on_its_output) {
  static_cast<void>(::fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK));
  std::printf("written without O_APPEND\n");
}

HW_TEST(d_prints_after_the_flags_changed) { std::printf("printed whole\n"); }

HW_TEST(e_prints_a_partial_line_then_aborts) {
  std::printf("partial");
  std::abort();
}

HW_TEST(f_leaves_a_child_holding_its_descriptors_then_crashes) {
  leave_a_sleeping_child();
  std::abort();
}

HW_TEST(g_leaves_a_child_running) { leave_a_sleeping_child(); }

HW_TEST(h_closes_every_descriptor) {
  for (int descriptor = 0; descriptor < 1024; ++descriptor) {
    ::close(descriptor);
  }
}

HW_TEST(i_writes_what_xml_forbids) {
  std::printf("noncharacters \xef\xbf\xbe \xef\xbf\xbf end\n");
  HW_FAIL("failed with \xef\xbf\xbf in its message");
}

HW_TEST(j_crashes_after_a_second) {
  ::usleep(1'100'000);
  std::abort();
}

HW_TEST(k_exits_with_status_zero) { std::exit(0); }

HW_TEST(l_passes_last) {}

HW_TEST(m_quick_exits_with_status_zero) { std::quick_exit(0); }

HW_TEST(n_underscore_exits_with_status_zero) { ::_exit(0); }

HW_TEST(o_underscore_capital_exits_with_status_zero) { std::_Exit(0); }

// The status a worker ends with when a test has closed its connection to the harness.
HW_TEST(p_exits_with_the_status_of_a_lost_connection) { std::exit(121); }

// Not in the default run: the time-limit tests pick them by name.
HW_TEST_IGNORED(hangs) {
  std::printf("before the hang\n");
  // Tells the process-level test that it runs: the moment to interrupt the run.
  if (const char* path = std::getenv("HOSTILE_STARTED_FILE")) {
    if (FILE* file = std::fopen(path, "w")) {
      std::fclose(file);
    }
  }
  for (;;) {
    ::pause();
  }
}

HW_TEST_IGNORED(stops_itself) {
  std::printf("before the stop\n");
  ::raise(SIGSTOP);
}
