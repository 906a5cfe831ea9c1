// A test executable of death tests: statements that die, exit, return or throw, checks that
// pass and checks that fail, for the process-level tests of what each failure shows.

#include <hwsuite/hwsuite.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

[[noreturn]] void fail_loudly(const char* message) {
  std::fprintf(stderr, "fatal: %s\n", message);
  std::abort();
}

int parse_positive(int value) {
  if (value <= 0) {
    fail_loudly("not positive");
  }
  return value;
}

[[noreturn]] void hang_here() {
  if (const char* path = std::getenv("HANG_PID_FILE")) {
    if (std::FILE* file = std::fopen(path, "w")) {
      std::fprintf(file, "%d", static_cast<int>(::getpid()));
      std::fclose(file);
    }
  }
  for (;;) {
    ::pause();
  }
}

// Set by the test's process only: the child's changes stay in the child.
int seen = 0;

}  // namespace

HW_SUITE(death);

HW_TEST(abort_dies) { HW_ASSERT_DIES(parse_positive(-1), "not positive"); }

HW_TEST(signal_dies) { HW_ASSERT_DIES(std::raise(SIGKILL), ""); }

HW_TEST(non_zero_exit_dies) { HW_ASSERT_DIES(std::exit(3), ""); }

HW_TEST(exits_with_its_status) {
  HW_ASSERT_EXITS(
      {
        std::fputs("bye\n", stderr);
        std::exit(7);
      },
      7, "bye");
  HW_CHECK_EXITS(std::_Exit(0), 0, "");
}

// The child's changes stay in the child, and the test goes on after each check.
HW_TEST(child_changes_nothing_here) {
  HW_ASSERT_DIES(
      {
        seen = 1;
        std::abort();
      },
      "");
  HW_ASSERT_EQ(seen, 0);
}

// Output buffered in the test's process before the check is not written twice.
HW_TEST(buffered_output_written_once) {
  std::printf("before the check\n");
  HW_ASSERT_EXITS(std::exit(2), 2, "");
  std::printf("after the check\n");
  HW_FAIL("to show the output");
}

HW_TEST(returning_fails) { HW_ASSERT_DIES(parse_positive(5), "not positive"); }

// A `return` in the statement ends the statement, not the test: the child never runs the rest
// of the test, which prints its line once.
HW_TEST(return_ends_only_the_statement) {
  HW_CHECK_DIES(return, "");
  std::printf("the rest of the test\n");
}

HW_TEST(throwing_fails) { HW_ASSERT_DIES(throw std::runtime_error("thrown"), ""); }

HW_TEST(wrong_text_fails) { HW_ASSERT_DIES(parse_positive(0), "negative", "while parsing ", 0); }

HW_TEST(wrong_status_fails) { HW_ASSERT_EXITS(std::exit(4), 3, ""); }

HW_TEST(signal_is_not_an_exit) { HW_ASSERT_EXITS(std::abort(), 0, ""); }

HW_TEST(zero_exit_is_not_death) { HW_ASSERT_DIES(std::exit(0), ""); }

// Non-fatal forms: both failures are reported, and the test goes on to its end.
HW_TEST(check_forms_go_on) {
  HW_CHECK_DIES(static_cast<void>(0), "");
  HW_CHECK_EXITS(std::exit(1), 2, "");
  std::printf("reached the end\n");
}

HW_TEST(in_a_section) {
  HW_SECTION("aborts") { HW_ASSERT_DIES(std::abort(), ""); }
  HW_SECTION("returns") { HW_ASSERT_DIES(static_cast<void>(0), ""); }
}

// A child that outlives the test's limit is killed with it. It writes its process id to the
// file HANG_PID_FILE names, for the test to see that it is gone.
HW_TEST_IGNORED(hangs) { HW_ASSERT_DIES(hang_here(), ""); }

// A process the statement started keeps the child's standard error open after the child died:
// the check ends with the child, not with the pipe (the process ends by itself 3 s later).
HW_TEST_IGNORED(grandchild_holds_stderr) {
  HW_ASSERT_DIES(
      {
        if (::fork() == 0) {
          ::sleep(3);
          ::_exit(0);
        }
        std::fputs("dying\n", stderr);
        std::abort();
      },
      "dying");
}
