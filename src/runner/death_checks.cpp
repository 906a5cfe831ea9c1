// Death tests: the child that runs the statement, and the judgement of how it ended.

#include "runner/death_checks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "base/system.h"
#include "hwsuite/hwsuite.h"
#include "runner/assertions.h"
#include "runner/child_process.h"
#include "runner/process_exit.h"

namespace hwsuite {

namespace {

// Read by the test's thread only, set between tests.
std::optional<std::uint64_t> death_test_deadline;

// The most of a child's standard error that a failure shows.
constexpr std::size_t k_kept_child_bytes = 64 * 1024;

// What the child tells its parent on the status pipe before it ends by its own hand.
constexpr char k_returned = 'r';
constexpr char k_threw = 't';

// The exit status of a child whose statement returned or threw: nothing a statement that
// exits on purpose would mean by it is told apart by it, since the status pipe says which.
constexpr int k_child_returned_status = 0;

struct Child {
  int status_pipe = -1;  // the child's end, in the child
  int wait_status = 0;
  char how = 0;  // k_returned, k_threw, or 0 when the statement ended the child
  bool stopped_at_limit = false;
  int start_error = 0;  // errno of a pipe or fork the system refused
  std::string error_output;
  std::uint64_t dropped = 0;
};

Child& child_of(void* state) { return *static_cast<Child*>(state); }

void close_all(std::initializer_list<int> descriptors) {
  for (const int descriptor : descriptors) {
    if (descriptor >= 0) {
      ::close(descriptor);
    }
  }
}

void write_byte(int descriptor, char byte) {
  while (::write(descriptor, &byte, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

void set_death_test_deadline(std::optional<std::uint64_t> deadline) {
  death_test_deadline = deadline;
}

namespace detail {

DeathTest::DeathTest(const CheckSite& site, const char* statement, int expected_status,
                     const char* text)
    : site_(site),
      statement_(statement),
      expected_status_(expected_status),
      text_(text == nullptr ? "" : text),
      child_(new Child) {}

DeathTest::~DeathTest() { delete static_cast<Child*>(child_); }

bool DeathTest::in_child() {
  Child& child = child_of(child_);
  int error_pipe[2];
  int status_pipe[2];
  if (::pipe2(error_pipe, O_CLOEXEC) != 0) {
    child.start_error = errno;
    return false;
  }
  if (::pipe2(status_pipe, O_CLOEXEC) != 0) {
    child.start_error = errno;
    close_all({error_pipe[0], error_pipe[1]});
    return false;
  }
  const int parent_ends[] = {error_pipe[0], status_pipe[0]};
  const pid_t pid = fork_child(parent_ends);
  if (pid == 0) {
    // The statement's standard error goes to the parent; its standard output where the
    // test's goes. Signals the harness handles are the system's again, as in any process.
    ::dup2(error_pipe[1], STDERR_FILENO);
    ::close(error_pipe[1]);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    child.status_pipe = status_pipe[1];
    return true;
  }
  close_all({error_pipe[1], status_pipe[1]});
  if (pid < 0) {
    child.start_error = errno;
    close_all({error_pipe[0], status_pipe[0]});
    return false;
  }
  const int ended = open_process_descriptor(pid);
  if (!read_child_output(error_pipe[0], ended, child.error_output, k_kept_child_bytes,
                         child.dropped, death_test_deadline)) {
    child.stopped_at_limit = true;
    ::kill(pid, SIGKILL);
  }
  child.wait_status = wait_for_child(pid);
  static_cast<void>(::fcntl(status_pipe[0], F_SETFL, O_NONBLOCK));
  char how = 0;
  if (::read(status_pipe[0], &how, 1) == 1) {
    child.how = how;
  }
  close_all({error_pipe[0], status_pipe[0], ended});

  const bool wanted_end =
      expected_status_ < 0
          ? child.how == 0 &&
                (WIFSIGNALED(child.wait_status) ||
                 (WIFEXITED(child.wait_status) && WEXITSTATUS(child.wait_status) != 0))
          : child.how == 0 && WIFEXITED(child.wait_status) &&
                WEXITSTATUS(child.wait_status) == expected_status_;
  passed_ =
      !child.stopped_at_limit && wanted_end && child.error_output.find(text_) != std::string::npos;
  return false;
}

void DeathTest::child_returned() {
  write_byte(child_of(child_).status_pipe, k_returned);
  end_process(k_child_returned_status);
}

void DeathTest::child_threw() {
  write_byte(child_of(child_).status_pipe, k_threw);
  end_process(k_child_returned_status);
}

void DeathTest::describe(CheckFailure& failure) {
  const Child& child = child_of(child_);
  failure.expression(statement_);
  if (expected_status_ < 0) {
    failure.expression(" dies");
  } else {
    std::string exits = " exits with status " + std::to_string(expected_status_);
    failure.expression(exits.c_str());
  }
  if (text_[0] != '\0') {
    failure.expression(" and writes ");
    describe_c_string(failure.expression_value(), text_);
  }
  ValueWriter ended(failure.value_line("  the child"));
  if (child.start_error != 0) {
    ended.write("could not be started: ").write(std::strerror(child.start_error));
    return;
  }
  if (child.stopped_at_limit) {
    ended.write("was killed at the test's time limit");
  } else if (child.how == k_returned) {
    ended.write("returned from the statement");
  } else if (child.how == k_threw) {
    ended.write("threw an exception from the statement");
  } else {
    ended.write(describe_end(child.wait_status).c_str());
  }
  describe_string(failure.value_line("  stderr"), child.error_output.data(),
                  child.error_output.size());
  if (child.dropped != 0) {
    ValueWriter(failure.value_line("  not shown"))
        .write((std::to_string(child.dropped) + " more bytes").c_str());
  }
}

}  // namespace detail
}  // namespace hwsuite
