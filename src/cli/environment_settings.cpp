#include "cli/environment_settings.h"

#include <string>

#include "base/fatal_error.h"
#include "cli/unsigned_number.h"

namespace hwsuite {

std::optional<std::string_view> read_variable(const Environment& environment,
                                              std::string_view name) {
  return environment.text(name);
}

bool read_flag_variable(const Environment& environment, std::string_view name) {
  const auto value = read_variable(environment, name);
  return value && *value != "0";
}

TimeLimits read_time_limits(const Environment& environment, std::string_view name,
                            TimeLimits defaults) {
  const auto value = read_variable(environment, name);
  if (!value) {
    return defaults;
  }
  const std::size_t comma = value->find(',');
  if (comma == std::string_view::npos) {
    throw FatalError("Duration variable " + std::string(name) +
                     " expected to have 2 numbers separated by comma, but got " +
                     std::string(*value));
  }
  const std::string_view parts[] = {value->substr(0, comma), value->substr(comma + 1)};
  std::uint64_t milliseconds[2] = {};
  for (int i = 0; i < 2; ++i) {
    const auto number = read_unsigned(parts[i]);
    if (!number) {
      throw FatalError("Duration value in variable " + std::string(name) +
                       " is expected to be a number, but got " + std::string(parts[i]));
    }
    milliseconds[i] = *number;
  }
  if (milliseconds[0] > milliseconds[1]) {
    throw FatalError("Test execution warn time should be less or equal to the critical time");
  }
  return TimeLimits{milliseconds[0], milliseconds[1]};
}

std::optional<std::uint64_t> read_shuffle_seed_variable(const Environment& environment) {
  constexpr std::string_view k_name = "TEST_SHUFFLE_SEED";
  const auto value = read_variable(environment, k_name);
  if (!value) {
    return std::nullopt;
  }
  const auto seed = read_unsigned(*value);
  if (!seed) {
    throw FatalError(std::string(k_name) + " is `" + std::string(*value) +
                     "`, should be a number.");
  }
  return *seed;
}

std::optional<std::uint64_t> read_test_timeout(const Environment& environment) {
  constexpr std::string_view k_name = "HWSUITE_TEST_TIMEOUT";
  const auto value = read_variable(environment, k_name);
  if (!value) {
    return std::nullopt;
  }
  const auto seconds = read_unsigned(*value);
  // Beyond about 584 years the limit in nanoseconds would not fit: refused as malformed.
  if (!seconds || *seconds == 0 || *seconds > 18'000'000'000u) {
    throw FatalError(std::string(k_name) + " is `" + std::string(*value) +
                     "`, should be a positive whole number of seconds.");
  }
  return *seconds;
}

std::uint64_t default_thread_count(const Environment& environment,
                                   const ProcessorCount& processor_count) {
  constexpr std::string_view k_name = "TEST_THREADS";
  if (const auto value = read_variable(environment, k_name)) {
    const auto count = read_unsigned(*value);
    if (!count || *count == 0) {
      throw FatalError(std::string(k_name) + " is `" + std::string(*value) +
                       "`, should be a positive integer.");
    }
    return *count;
  }
  const auto processors = processor_count ? processor_count() : std::nullopt;
  return processors && *processors > 0 ? *processors : 1;
}

}  // namespace hwsuite
