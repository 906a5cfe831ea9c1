/*
 * Wraps the POSIX calls behind the harness's child processes. fork_child forks after flushing
 * buffered output. wait_for_child reaps a child, and wait_until_ended waits for its end without
 * reaping it. open_process_descriptor gives a pidfd that polls readable at the child's end.
 * read_child_output collects the child's pipe under a byte limit and a deadline, and describe_end
 * words a wait status. The death test forks, opens the descriptor, reads until the end, and then
 * reaps, in that order.
 */
#include "runner/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/decimal.h"
#include "base/system.h"
#include "runner/standard_streams.h"

namespace hwsuite {

pid_t fork_child(std::span<const int> close_in_child) {
  // The parent's id is taken before the fork so that the child can tell, after prctl, whether the
  // parent died before the death signal was armed; in that case no signal would ever come.
  const pid_t parent = ::getpid();
  std::fflush(nullptr);
  flush_standard_streams();
  const pid_t pid = ::fork();
  if (pid != 0) {
    return pid;
  }
  for (const int descriptor : close_in_child) {
    ::close(descriptor);
  }
  // The child does not outlive what started it, and behaves as an ordinary process.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) {
    ::_exit(0);
  }
  return 0;
}

int wait_for_child(pid_t pid) {
  int status = 0;
  // Only EINTR is retried; any other error returns the status still at 0.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

void wait_until_ended(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the ended child unreaped, so its process id stays taken.
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
}

int open_process_descriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  const long descriptor = ::syscall(SYS_pidfd_open, pid, 0);
  if (descriptor >= 0) {
    static_cast<void>(::fcntl(static_cast<int>(descriptor), F_SETFD, FD_CLOEXEC));
    return static_cast<int>(descriptor);
  }
#endif
  static_cast<void>(pid);
  return -1;
}

bool read_child_output(int descriptor, int ended, std::string& bytes, std::size_t limit,
                       std::uint64_t& dropped, std::optional<std::uint64_t> deadline) {
  // Non-blocking, so the inner loop drains the pipe until EAGAIN and then polls.
  static_cast<void>(::fcntl(descriptor, F_SETFL, O_NONBLOCK));
  bool child_ended = false;
  char chunk[16384];
  for (;;) {
    // Whatever is in the pipe now; once the child has ended, that is all there is to wait
    // for, even while a process it started holds the pipe open.
    for (;;) {
      const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got == 0) {
        return true;
      }
      if (got < 0) {
        // Once the child's end was seen, an empty pipe means done, even while a process the child
        // started keeps the write end open.
        if (errno != EAGAIN || child_ended) {
          return true;
        }
        break;
      }
      const auto size = static_cast<std::size_t>(got);
      // With limit 65536, 65000 bytes kept and a 1000-byte chunk, 536 are kept and 464 added to
      // dropped; once full, everything is dropped.
      const std::size_t kept = bytes.size() < limit ? std::min(size, limit - bytes.size()) : 0;
      bytes.append(chunk, kept);
      dropped += size - kept;
    }
    int timeout = -1;
    if (deadline) {
      const std::uint64_t now = monotonic_nanoseconds();
      if (now >= *deadline) {
        return false;
      }
      // Rounds up by 1 ms so poll does not wake just before the deadline, for example 2.5 ms left
      // gives 3. The 60 s cap keeps the value within int, and the loop checks again.
      timeout =
          static_cast<int>(std::min<std::uint64_t>((*deadline - now) / 1'000'000 + 1, 60'000));
    }
    pollfd watched[2] = {{descriptor, POLLIN, 0}, {ended, POLLIN, 0}};
    const int ready = ::poll(watched, ended >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR) {
      return true;
    }
    // The next pass reads what is left and returns at the first EAGAIN.
    if (ready > 0 && ended >= 0 && (watched[1].revents & POLLIN) != 0) {
      child_ended = true;
    }
  }
}

std::string describe_end(int status) {
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    const char* name = ::strsignal(signal_number);
    return "was killed by signal " + decimal(signal_number) + " (" +
           (name != nullptr ? name : "unknown signal") + ")";
  }
  if (WIFEXITED(status)) {
    return "exited with status " + decimal(WEXITSTATUS(status));
  }
  // A status that shows neither an exit nor a signal.
  return "ended";
}

}  // namespace hwsuite
