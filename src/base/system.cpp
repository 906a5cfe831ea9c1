/*
 * Implements the operating-system calls behind the seams. Writes go through the descriptor pair
 * held in one file-level variable, which set_harness_descriptors replaces and each write function
 * reads at call time.
 */
#include "base/system.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace hwsuite {

namespace {

// Constant-initialised: no work at start-up.
HarnessDescriptors current_descriptors{STDOUT_FILENO, STDERR_FILENO};

}  // namespace

HarnessDescriptors harness_descriptors() { return current_descriptors; }

void set_harness_descriptors(HarnessDescriptors descriptors) { current_descriptors = descriptors; }

RawWriteResult write_to_stdout(std::string_view bytes) {
  // A single write with no retry, so a short count or an EINTR is left to the caller, with errno
  // read straight after the failed call.
  const ssize_t written = ::write(current_descriptors.output, bytes.data(), bytes.size());
  if (written < 0) {
    return {0, errno};
  }
  return {static_cast<std::size_t>(written), 0};
}

Expected<void, IoError> write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    // An interrupted write is retried with the same bytes; other failures end the loop.
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0) {
      return unexpected(IoError::from_errno(errno));
    }
    if (written == 0) {
      return unexpected(IoError::write_zero());
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

void write_to_stderr(std::string_view text) {
  static_cast<void>(write_all(current_descriptors.error, text));
}

std::uint64_t monotonic_nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds are scaled to nanoseconds before the fraction is added.
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

std::optional<std::uint64_t> available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask gives the processors this process may run on; a failed or empty mask falls
  // back to the count online.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) {
      return static_cast<std::uint64_t>(count);
    }
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (online > 0) {
    return static_cast<std::uint64_t>(online);
  }
  return std::nullopt;
}

}  // namespace hwsuite
