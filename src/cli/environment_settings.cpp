/*
 * Turns the harness's environment variables into settings: a flag, warn and critical time limits,
 * a shuffle seed, a per-test time-out, a thread count, a shard and a list of name filters. Every
 * reader fetches text through read_variable, so a value that is not UTF-8 counts as unset
 * everywhere. Numbers go through read_unsigned, which the tests show accepts a leading '+' and
 * leading zeros but refuses spaces, '-' and values past 64 bits. A value that is set but malformed
 * throws FatalError with a message naming the variable and, in most cases, its raw text. The
 * functions share no state and can be called in any order.
 */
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
  // Only the exact text "0" is off; "", "00", " 0" and "false" all count as on.
  return value && *value != "0";
}

TimeLimits read_time_limits(const Environment& environment, std::string_view name,
                            TimeLimits defaults) {
  const auto value = read_variable(environment, name);
  if (!value) {
    return defaults;
  }
  // Splits at the first comma only, so "1,2,3" gives "1" and "2,3", and the second part then fails
  // as a number.
  const std::size_t comma = value->find(',');
  // An empty value also ends here, before any number is parsed.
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
  // Checked only after both parts parse, so a non-number is reported before a wrong order; equal
  // limits such as "100,100" pass.
  if (milliseconds[0] > milliseconds[1]) {
    throw FatalError("Test execution warn time should be less or equal to the critical time");
  }
  return TimeLimits{milliseconds[0], milliseconds[1]};
}

namespace {

// The number in the variable `name` when it is set; a fatal error naming the variable, its
// value and what it should be when the value is not a number that `accepted` takes.
template <typename Accepted>
std::optional<std::uint64_t> read_number_variable(const Environment& environment,
                                                  std::string_view name, std::string_view should_be,
                                                  Accepted accepted) {
  const auto value = read_variable(environment, name);
  if (!value) {
    return std::nullopt;
  }
  const auto number = read_unsigned(*value);
  // A parse failure and a number that `accepted` refuses give the same message, which quotes the
  // value as it was set.
  if (!number || !accepted(*number)) {
    throw FatalError(std::string(name) + " is `" + std::string(*value) + "`, should be " +
                     std::string(should_be) + ".");
  }
  return *number;
}

}  // namespace

std::optional<std::uint64_t> read_shuffle_seed_variable(const Environment& environment) {
  // Every 64-bit value is a valid seed, 0 and the largest included.
  return read_number_variable(environment, "TEST_SHUFFLE_SEED", "a number",
                              [](std::uint64_t) { return true; });
}

// Zero is refused and 18,000,000,000 seconds is the largest accepted value.
std::optional<std::uint64_t> read_test_timeout(const Environment& environment) {
  // Beyond about 584 years the limit in nanoseconds would not fit: refused as malformed.
  return read_number_variable(
      environment, "HWSUITE_TEST_TIMEOUT", "a positive whole number of seconds",
      [](std::uint64_t seconds) { return seconds > 0 && seconds <= 18'000'000'000u; });
}

std::uint64_t default_thread_count(const Environment& environment,
                                   const ProcessorCount& processor_count) {
  // A TEST_THREADS that is set but malformed throws instead of falling back; only an unset or
  // non-UTF-8 one reaches the processor count.
  if (const auto count = read_number_variable(environment, "TEST_THREADS", "a positive integer",
                                              [](std::uint64_t n) { return n > 0; })) {
    return *count;
  }
  // A processor_count that tests false is never called and counts as unknown.
  const auto processors = processor_count ? processor_count() : std::nullopt;
  // An unknown count and a reported 0 both give 1, so the result is never 0.
  return processors && *processors > 0 ? *processors : 1;
}

namespace {

// The number in `name`, whose value is `value`; throws FatalError when it is not a number.
std::uint64_t shard_number(std::string_view name, std::string_view value) {
  // Any number is taken here; the caller checks the range.
  const auto number = read_unsigned(value);
  if (!number) {
    throw FatalError(std::string(name) + " is `" + std::string(value) + "`, should be a number.");
  }
  return *number;
}

}  // namespace

std::optional<Shard> read_shard_variables(const Environment& environment) {
  constexpr std::string_view k_count_name = "TEST_TOTAL_SHARDS";
  constexpr std::string_view k_index_name = "TEST_SHARD_INDEX";
  const auto count_text = read_variable(environment, k_count_name);
  // The index is not read when the count is unset or 0, so a malformed TEST_SHARD_INDEX is then
  // ignored.
  if (!count_text) {
    return std::nullopt;
  }
  const std::uint64_t count = shard_number(k_count_name, *count_text);
  // "0" and "+00" both end here, meaning no sharding.
  if (count == 0) {
    return std::nullopt;
  }
  const auto index_text = read_variable(environment, k_index_name);
  // A non-UTF-8 index counts as unset and also gets this message.
  if (!index_text) {
    throw FatalError(std::string(k_count_name) + " is `" + std::string(*count_text) + "`, but " +
                     std::string(k_index_name) + " is not set.");
  }
  const std::uint64_t index = shard_number(k_index_name, *index_text);
  // Compared as numbers but reported with the raw texts, e.g. count "+4" with index "07" gives
  // "should be below TEST_TOTAL_SHARDS (+4)".
  if (index >= count) {
    throw FatalError(std::string(k_index_name) + " is `" + std::string(*index_text) +
                     "`, should be below " + std::string(k_count_name) + " (" +
                     std::string(*count_text) + ").");
  }
  return Shard{index, count};
}

bool has_build_system_variables(const Environment& environment) {
  return environment.has_name_starting_with("TEST", "XML_OUTPUT_FILE");
}

std::vector<std::string> read_test_only_filters(const Environment& environment) {
  std::vector<std::string> filters;
  const auto value = read_variable(environment, "TESTBRIDGE_TEST_ONLY");
  if (!value) {
    return filters;
  }
  // A name's own "::" (a suite's separator) is not a split.
  const std::string_view text = *value;
  std::size_t start = 0;
  // Runs one step past the end so the last piece is flushed when i == text.size().
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // Skips both colons of a pair, so ":::" pairs its first two and splits at the third, giving
    // "::", and "a:::b" gives "a::" and "b".
    if (i < text.size() && text[i] == ':' && i + 1 < text.size() && text[i + 1] == ':') {
      ++i;
      continue;
    }
    if (i == text.size() || text[i] == ':') {
      // Empty pieces are dropped, so ":" yields nothing and ":a b:" yields just "a b".
      if (i > start) {
        filters.emplace_back(text.substr(start, i - start));
      }
      start = i + 1;
    }
  }
  return filters;
}

}  // namespace hwsuite
