#pragma once
// The seams to the operating system that the layers above take as values, so that tests can
// replace them, and the real calls behind them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"
#include "base/io_error.h"

namespace hwsuite {

// What one write(2) did: `written` bytes accepted, or `error` (an errno) when not 0.
struct RawWriteResult {
  std::size_t written = 0;
  int error = 0;
};
using RawWrite = std::function<RawWriteResult(std::string_view bytes)>;

// The number of processors available to the process, or nothing when it cannot be told.
using ProcessorCount = std::function<std::optional<std::uint64_t>()>;

// The home directory of the process's real user id, or nothing.
using HomeDirectoryLookup = std::function<std::optional<std::string>()>;

// The descriptors the harness writes its report to (write_to_stdout) and its messages to
// (write_to_stderr): standard output and standard error, unless a run in process has pointed
// descriptors 1 and 2 at its tests' output and keeps copies of them for the harness.
struct HarnessDescriptors {
  int output;
  int error;
};
HarnessDescriptors harness_descriptors();
void set_harness_descriptors(HarnessDescriptors descriptors);

// One write(2) on the harness's standard output (descriptor 1, unless moved).
RawWriteResult write_to_stdout(std::string_view bytes);

// Writes all of `bytes` to `descriptor`, repeating interrupted writes. A write that accepts
// no bytes is IoError::write_zero(); any other error is returned with its errno.
Expected<void, IoError> write_all(int descriptor, std::string_view bytes);

// Writes all of `text` to the harness's standard error (descriptor 2, unless moved), repeating
// interrupted writes; errors are ignored.
void write_to_stderr(std::string_view text);

// The monotonic clock, in nanoseconds.
std::uint64_t monotonic_nanoseconds();

// The processors in this process's affinity mask, else the processors online.
std::optional<std::uint64_t> available_processors();

}  // namespace hwsuite
