#pragma once
// Platform: the calls into the operating system that the run sequence makes, as values that
// tests can replace.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/environment_settings.h"
#include "entry/environment.h"
#include "terminal/standard_output.h"

namespace hwsuite {

struct Platform {
  const Environment* environment = nullptr;
  StandardOutput* out = nullptr;
  // Standard error, best effort: a failure to write there is not reported anywhere.
  std::function<void(std::string_view)> write_error;
  // Whether file descriptor 1 is a terminal; asked at most once per run.
  std::function<bool()> stdout_is_terminal;
  // The monotonic clock, in nanoseconds.
  std::function<std::uint64_t()> monotonic_nanoseconds;
  // The wall clock in nanoseconds since the Unix epoch, modulo 2^64; nothing when it reads
  // earlier than the epoch.
  std::function<std::optional<std::uint64_t>()> wall_clock_nanoseconds;
  ProcessorCount processor_count;
  // The home directory of the real user id from the user database, or nothing.
  std::function<std::optional<std::string>()> home_directory;
};

// The real operating system, over `environment` and the process's standard output.
Platform system_platform(const Environment& environment);

// Writes all of `text` to file descriptor 2, repeating interrupted writes; errors are ignored.
void write_to_stderr(std::string_view text);

}  // namespace hwsuite
