#pragma once
// The harness's own environment variables: how each is read, and the fatal stops for
// malformed values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/environment.h"
#include "base/system.h"
#include "cli/run_options.h"

namespace hwsuite {

// The value of `name` when present and valid UTF-8; never trimmed.
std::optional<std::string_view> read_variable(const Environment& environment,
                                              std::string_view name);

// On when set to anything but exactly "0"; off when unset.
bool read_flag_variable(const Environment& environment, std::string_view name);

inline constexpr TimeLimits k_unit_time_limits{50, 100};
inline constexpr TimeLimits k_integration_time_limits{500, 1000};
inline constexpr TimeLimits k_doctest_time_limits{500, 1000};

// "{warn},{critical}" in milliseconds from `name`, or `defaults` when unset. Throws
// FatalError on a malformed value.
TimeLimits read_time_limits(const Environment& environment, std::string_view name,
                            TimeLimits defaults);

// The seed from TEST_SHUFFLE_SEED, or nothing when unset. Throws FatalError on a malformed
// value.
std::optional<std::uint64_t> read_shuffle_seed_variable(const Environment& environment);

// The time-out from HWSUITE_TEST_TIMEOUT in whole seconds, or nothing when unset. Throws
// FatalError on a malformed value (0 included).
std::optional<std::uint64_t> read_test_timeout(const Environment& environment);

// The thread count when "--test-threads" is absent: TEST_THREADS, else the processors
// available, else 1. Throws FatalError on a malformed TEST_THREADS (0 included).
std::uint64_t default_thread_count(const Environment& environment,
                                   const ProcessorCount& processor_count);

// One machine's part of a suite split across machines: of the run list in name order, the
// entries whose position modulo `count` is `index`.
struct Shard {
  std::uint64_t index = 0;
  std::uint64_t count = 1;  // never 0; `index` is below it
  bool operator==(const Shard&) const = default;
};

// The shard from TEST_TOTAL_SHARDS and TEST_SHARD_INDEX, or nothing when TEST_TOTAL_SHARDS is
// unset or 0 (one pass over the environment when it is unset). When it is set and not 0, both must
// be numbers and the index below the count; otherwise throws FatalError.
std::optional<Shard> read_shard_variables(const Environment& environment);

// Whether the environment may hold a variable of a build system's test protocol (a name that
// starts with "TEST", or XML_OUTPUT_FILE), in one pass over it: when it holds none, none of
// them needs looking up.
bool has_build_system_variables(const Environment& environment);

// The name filters a build system hands over in TESTBRIDGE_TEST_ONLY: its value split at each
// ':' that is not half of a suite's "::", each non-empty piece a filter. None when it is unset.
std::vector<std::string> read_test_only_filters(const Environment& environment);

}  // namespace hwsuite
