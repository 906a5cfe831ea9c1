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
  };
}

}  // namespace hwsuite
