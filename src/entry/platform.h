#pragma once
// Platform: the calls into the operating system that the run sequence makes, as values that
// tests can replace.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/environment.h"
#include "base/system.h"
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
  HomeDirectoryLookup home_directory;
  // Whether a run that executes tests watches for SIGINT and SIGTERM (InterruptionWatch).
  bool watch_interruptions = false;
  // Whether a tracer (a debugger) is attached to the process; asked only when there are tests
  // to run. Empty: never.
  std::function<bool()> traced;
};

// While it lives, SIGINT and SIGTERM interrupt the run instead of ending the process: the
// first makes descriptor() readable; a second ends the process at once, by that signal.
class InterruptionWatch {
 public:
  InterruptionWatch();
  ~InterruptionWatch();
  InterruptionWatch(const InterruptionWatch&) = delete;
  InterruptionWatch& operator=(const InterruptionWatch&) = delete;

  // Readable once a signal came; -1 when the watch could not be set up.
  int descriptor() const;
  bool interrupted() const;
};

// The real operating system, over `environment` and the process's standard output.
Platform system_platform(const Environment& environment);

}  // namespace hwsuite
