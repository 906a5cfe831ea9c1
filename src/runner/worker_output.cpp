#include "runner/worker_output.h"

#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "runner/standard_streams.h"

#ifdef __GLIBC__
// The C library's write(2) itself: the replacement of write below calls it.
extern "C" ssize_t __write(int descriptor, const void* bytes, std::size_t size);
#endif

namespace hwsuite {

namespace {

// The worker's process id while it buffers its standard output; 0 in every other process (a
// process forked from the worker clears it; one that shares the worker's memory, made by
// vfork, does not, and is told apart by its own process id where that matters).
volatile long buffering_worker = 0;

#ifdef __GLIBC__

std::FILE* output = nullptr;           // the C library's standard output
std::FILE* error = nullptr;            // the C library's standard error
std::FILE* error_forwarder = nullptr;  // what `stderr` names in the worker

// Writes `size` bytes to `descriptor` with the C library's own write, repeating interrupted
// and short writes; gives up at an error. Safe in a signal handler.
void write_out(int descriptor, const char* bytes, std::size_t size) {
  while (size != 0) {
    const ssize_t written = __write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Whether standard output holds bytes that it has not written.
bool output_pending() {
  return output->_IO_write_ptr > output->_IO_write_base || output->_mode > 0;
}

// Before anything else reaches descriptor 1 or 2: what standard output holds goes first.
void flush_output_first() {
  if (output_pending()) {
    std::fflush(output);
  }
}

// Standard error in the worker: unbuffered, on descriptor 2 as ever, and what standard output
// holds is written before each piece.
ssize_t write_error(void*, const char* bytes, std::size_t size) {
  const int saved = errno;
  flush_output_first();
  errno = saved;
  write_out(STDERR_FILENO, bytes, size);
  return static_cast<ssize_t>(size);
}

// Set when a test closed standard error (fclose(stderr)), which frees the forwarder: the next
// test gets a new one.
bool error_forwarder_closed = false;

int close_error(void*) {
  error_forwarder_closed = true;
  return ::close(STDERR_FILENO);
}

// The C library's mark of a stream on a descriptor, which fileno() asks for: the forwarder
// carries it, with descriptor 2, so that code that asks standard error for its descriptor
// (the C++ streams once unsynchronised, a test that redirects it) finds descriptor 2.
constexpr int k_stream_on_a_descriptor = 0x2000;

// The signals whose default action ends the process: their handler writes what standard
// output holds, then hands the signal to the action that was in place before.
constexpr int k_fatal_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,   SIGTRAP,   SIGABRT,
                                   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,  SIGUSR2,   SIGPIPE,
                                   SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,  SIGVTALRM, SIGPROF,
                                   SIGSYS,  SIGIO,   SIGPWR,  SIGSTKFLT};
struct sigaction previous_actions[NSIG];

void on_fatal_signal(int signal_number, siginfo_t* information, void*) {
  const int saved = errno;
  write_pending_worker_output();
  ::sigaction(signal_number, &previous_actions[signal_number], nullptr);
  // A signal that was sent (kill, raise, abort) is sent again, to the action before, when
  // this handler returns; a fault happens again when the faulting instruction runs again.
  if (information == nullptr || information->si_code <= 0) {
    static_cast<void>(::raise(signal_number));
  }
  errno = saved;
}

void install_fatal_signal_handlers() {
  // A stack of its own, unless the process has one already (a sanitizer's), so that a test
  // that overflows its stack still has its output written.
  stack_t stack{};
  if (::sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE) != 0) {
    static char* alternate_stack = new char[64 * 1024];
    stack = stack_t{};
    stack.ss_sp = alternate_stack;
    stack.ss_size = 64 * 1024;
    static_cast<void>(::sigaltstack(&stack, nullptr));
  }
  for (const int signal_number : k_fatal_signals) {
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    struct sigaction& previous = previous_actions[signal_number];
    if (::sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
      continue;
    }
    static_cast<void>(::sigaction(signal_number, &action, nullptr));
  }
}

// Before the worker forks: what standard output holds is written once, by the worker.
void before_fork() {
  if (buffering_worker != 0) {
    flush_output_first();
  }
}

// In the process forked: the standard streams as a worker had them before it buffered.
void in_forked_child() {
  if (buffering_worker == 0) {
    return;
  }
  buffering_worker = 0;
  std::setvbuf(output, nullptr, _IONBF, 0);
  repoint_standard_error_streams(error_forwarder, error);
  stderr = error;
}

void at_quick_exit() { write_pending_worker_output(); }

#endif

}  // namespace

#ifdef __GLIBC__
namespace {

// A new stream for standard error in the worker; null when the C library refuses one.
std::FILE* new_error_forwarder() {
  const cookie_io_functions_t functions{nullptr, write_error, nullptr, close_error};
  std::FILE* forwarder = ::fopencookie(nullptr, "w", functions);
  if (forwarder != nullptr) {
    std::setvbuf(forwarder, nullptr, _IONBF, 0);
    forwarder->_fileno = STDERR_FILENO;
    forwarder->_flags |= k_stream_on_a_descriptor;
  }
  return forwarder;
}

}  // namespace
#endif

void renew_worker_error_stream() {
#ifdef __GLIBC__
  if (!error_forwarder_closed || buffering_worker == 0) {
    return;
  }
  error_forwarder_closed = false;
  std::FILE* const closed = error_forwarder;
  error_forwarder = new_error_forwarder();
  if (error_forwarder == nullptr) {
    error_forwarder = error;
  }
  if (stderr == closed) {
    stderr = error_forwarder;
  }
  repoint_standard_error_streams(closed, error_forwarder);
#endif
}

bool buffer_worker_output() {
#ifdef __GLIBC__
  static char* buffer = new char[k_worker_output_buffer];
  output = stdout;
  error = stderr;
  if (error_forwarder == nullptr) {
    error_forwarder = new_error_forwarder();
    if (error_forwarder == nullptr) {
      std::setvbuf(stdout, nullptr, _IONBF, 0);
      return false;
    }
  }
  std::fflush(nullptr);
  if (std::setvbuf(output, buffer, _IOFBF, k_worker_output_buffer) != 0) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return false;
  }
  stderr = error_forwarder;
  repoint_standard_error_streams(error, error_forwarder);
  buffering_worker = ::syscall(SYS_getpid);
  static_cast<void>(::pthread_atfork(before_fork, nullptr, in_forked_child));
  static_cast<void>(std::at_quick_exit(at_quick_exit));
  install_fatal_signal_handlers();
  return true;
#else
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return false;
#endif
}

void write_pending_worker_output() noexcept {
#ifdef __GLIBC__
  if (buffering_worker == 0 || buffering_worker != ::syscall(SYS_getpid)) {
    return;
  }
  if (output->_mode > 0) {
    std::fflush(output);  // wide: the C library converts what it holds
    return;
  }
  char* const base = output->_IO_write_base;
  char* const end = output->_IO_write_ptr;
  if (base == nullptr || end <= base) {
    return;
  }
  output->_IO_write_ptr = base;
  write_out(output->_fileno, base, static_cast<std::size_t>(end - base));
#endif
}

std::string pending_worker_output(pid_t pid) {
#ifdef __GLIBC__
  // The worker was forked from this process before it changed anything: its standard output
  // is at the same address as this one's.
  std::FILE stream;
  iovec here{&stream, sizeof stream};
  iovec there{stdout, sizeof stream};
  if (::process_vm_readv(pid, &here, 1, &there, 1, 0) != static_cast<ssize_t>(sizeof stream) ||
      stream._mode > 0 || stream._IO_write_base == nullptr ||
      stream._IO_write_ptr <= stream._IO_write_base ||
      stream._IO_write_ptr - stream._IO_write_base >
          static_cast<std::ptrdiff_t>(k_worker_output_buffer)) {
    return {};
  }
  std::string bytes(static_cast<std::size_t>(stream._IO_write_ptr - stream._IO_write_base), '\0');
  here = {bytes.data(), bytes.size()};
  there = {stream._IO_write_base, bytes.size()};
  const ssize_t got = ::process_vm_readv(pid, &here, 1, &there, 1, 0);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
#else
  static_cast<void>(pid);
  return {};
#endif
}

}  // namespace hwsuite

#ifdef __GLIBC__
namespace hwsuite {
namespace {
[[gnu::noinline]] ssize_t write_after_output(int descriptor, const void* bytes, std::size_t size) {
  flush_output_first();
  return __write(descriptor, bytes, size);
}
}  // namespace
}  // namespace hwsuite

// write(2), replaced in every program linked with the harness: in a worker that buffers its
// standard output, a write to descriptor 1 or 2 writes what standard output holds first, so
// that the capture keeps the order in which the test wrote. Elsewhere the C library's own,
// after one look at a flag.
extern "C" ssize_t write(int descriptor, const void* bytes, std::size_t size) {
  if (hwsuite::buffering_worker != 0 && static_cast<unsigned>(descriptor - 1) <= 1u) {
    return hwsuite::write_after_output(descriptor, bytes, size);
  }
  return __write(descriptor, bytes, size);
}
#endif
