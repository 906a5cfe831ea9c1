/*
 * Supplies the real system calls behind Platform, plus signal watching and tracer detection.
 * InterruptionWatch shares file-level state with the handler: a non-blocking pipe, a flag, and the
 * handlers it replaced. Constructing it installs on_interruption for SIGINT and SIGTERM and resets
 * the flag; destroying it restores the earlier handlers and closes the pipe. The first signal sets
 * the flag and makes the pipe's read end readable, so a run can poll descriptor(); a second signal
 * ends the process with the default action.
 */
#include "entry/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "base/system.h"
#include "terminal/description_search.h"

namespace hwsuite {

namespace {

std::optional<std::uint64_t> read_wall_clock() {
  timespec now{};
  // A negative tv_sec is a time before the epoch, reported as nothing.
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) {
    return std::nullopt;
  }
  // Wraps modulo 2^64 by unsigned arithmetic.
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

// The pipe a signal handler writes to, and whether a signal came; a handler may use nothing
// else.
int interruption_pipe[2] = {-1, -1};
volatile sig_atomic_t interruptions = 0;
struct sigaction previous_actions[2];
constexpr int k_watched_signals[2] = {SIGINT, SIGTERM};

// Restores errno after its write so that the interrupted code sees the value it had.
void on_interruption(int signal_number) {
  if (interruptions > 0) {
    // The second: end at once, as the signal would have.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    return;
  }
  interruptions = 1;
  const int saved = errno;
  const char byte = 1;
  // The pipe is non-blocking, so a full pipe cannot stall the handler; the result is ignored
  // because one byte is enough to wake a poll.
  static_cast<void>(::write(interruption_pipe[1], &byte, 1));
  errno = saved;
}

// Whether /proc/self/status names a tracer other than 0.
bool read_traced() {
  const int descriptor = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return false;
  }
  std::string status;
  char chunk[4096];
  for (;;) {
    // A read interrupted by a signal is retried; end of file or an error ends the loop with what
    // was read so far.
    const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    status.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  constexpr std::string_view k_field = "\nTracerPid:";
  const std::size_t at = status.find(k_field);
  if (at == std::string::npos) {
    return false;
  }
  const std::size_t digit = status.find_first_not_of(" \t", at + k_field.size());
  // The value's first non-blank character decides: "TracerPid:\t0" gives false, and
  // "TracerPid:\t1234" gives true because '1' is a nonzero digit.
  return digit != std::string::npos && status[digit] >= '1' && status[digit] <= '9';
}

}  // namespace

InterruptionWatch::InterruptionWatch() {
  interruptions = 0;
  // Without a pipe, no handlers are installed, descriptor() returns -1 and the destructor does
  // nothing.
  if (::pipe2(interruption_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    interruption_pipe[0] = interruption_pipe[1] = -1;
    return;
  }
  struct sigaction action {};
  action.sa_handler = on_interruption;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 2; ++i) {
    ::sigaction(k_watched_signals[i], &action, &previous_actions[i]);
    // A signal that was ignored before stays ignored, so this watch does not make it interrupt the
    // run.
    if (previous_actions[i].sa_handler == SIG_IGN) {
      ::sigaction(k_watched_signals[i], &previous_actions[i], nullptr);  // ignored it stays
    }
  }
}

InterruptionWatch::~InterruptionWatch() {
  if (interruption_pipe[0] < 0) {
    return;
  }
  for (int i = 0; i < 2; ++i) {
    ::sigaction(k_watched_signals[i], &previous_actions[i], nullptr);
  }
  ::close(interruption_pipe[0]);
  ::close(interruption_pipe[1]);
  interruption_pipe[0] = interruption_pipe[1] = -1;
}

int InterruptionWatch::descriptor() const { return interruption_pipe[0]; }

bool InterruptionWatch::interrupted() const { return interruptions != 0; }

Platform system_platform(const Environment& environment) {
  // Each function built in its place, rather than built and then moved there.
  return Platform{
      .environment = &environment,
      .out = &standard_output(),
      .write_error = write_to_stderr,
      .stdout_is_terminal = [] { return isatty(STDOUT_FILENO) == 1; },
      .monotonic_nanoseconds = monotonic_nanoseconds,
      .wall_clock_nanoseconds = read_wall_clock,
      .processor_count = available_processors,
      .home_directory = user_database_home_directory,
      .watch_interruptions = true,
      .traced = read_traced,
  };
}

}  // namespace hwsuite
