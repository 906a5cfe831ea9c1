#include "entry/platform.h"

#include <time.h>
#include <unistd.h>

#include "base/system.h"
#include "terminal/description_search.h"

namespace hwsuite {

namespace {

std::optional<std::uint64_t> read_wall_clock() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) {
    return std::nullopt;
  }
  // Wraps modulo 2^64 by unsigned arithmetic.
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace

Platform system_platform(const Environment& environment) {
  Platform platform;
  platform.environment = &environment;
  platform.out = &standard_output();
  platform.write_error = write_to_stderr;
  platform.stdout_is_terminal = [] { return isatty(STDOUT_FILENO) == 1; };
  platform.monotonic_nanoseconds = monotonic_nanoseconds;
  platform.wall_clock_nanoseconds = read_wall_clock;
  platform.processor_count = available_processors;
  platform.home_directory = user_database_home_directory;
  return platform;
}

}  // namespace hwsuite
