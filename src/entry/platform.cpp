#include "entry/platform.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "terminal/description_search.h"

namespace hwsuite {

namespace {

std::uint64_t read_monotonic_clock() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

std::optional<std::uint64_t> read_wall_clock() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) {
    return std::nullopt;
  }
  // Wraps modulo 2^64 by unsigned arithmetic.
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

std::optional<std::uint64_t> available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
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

}  // namespace

void write_to_stderr(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

Platform system_platform(const Environment& environment) {
  // Each function built in its place, rather than built and then moved there.
  return Platform{
      .environment = &environment,
      .out = &standard_output(),
      .write_error = write_to_stderr,
      .stdout_is_terminal = [] { return isatty(STDOUT_FILENO) == 1; },
      .monotonic_nanoseconds = read_monotonic_clock,
      .wall_clock_nanoseconds = read_wall_clock,
      .processor_count = available_processors,
      .home_directory = user_database_home_directory,
  };
}

}  // namespace hwsuite
