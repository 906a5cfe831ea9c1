/*
 * Unit tests for the environment readers; each builds an Environment from name and value pairs and
 * checks either the value read or, through fatal_message, the exact FatalError text. Most tests
 * loop over a table of cases and record the value under test with HW_CAPTURE, so a failing check
 * names its input. Across readers they pin the same number rules: a leading '+' and leading zeros
 * are accepted, while spaces, '-', other text and values past 64 bits stop the run. A value that
 * is not UTF-8 counts as unset rather than malformed.
 */
#include "cli/environment_settings.h"

#include <hwsuite/hwsuite.h>

#include <string>
#include <utility>
#include <vector>

#include "base/fatal_error.h"

namespace hwsuite {
namespace {

HW_SUITE(cli::environment_settings);

// The message of the FatalError that `action` throws, or "" when it returns.
template <typename Action>
std::string fatal_message(Action action) {
  // Only FatalError is caught, so any other exception leaves the test; an action that returns
  // gives "", so a case expecting a message fails with an empty actual value.
  try {
    action();
  } catch (const FatalError& error) {
    return error.message();
  }
  return "";
}

HW_TEST(read_variable_counts_a_variable_as_set_only_when_present_and_utf8) {
  // Empty and padded values come back verbatim, never trimmed; only the non-UTF-8 value reads as
  // absent, the same as an unset one.
  const Environment environment{{"EMPTY", ""}, {"SPACED", " 1 "}, {"BAD", "a\xff"}};
  HW_CHECK_EQ(read_variable(environment, "EMPTY"), "");
  HW_CHECK_EQ(read_variable(environment, "SPACED"), " 1 ");
  HW_CHECK_EQ(read_variable(environment, "BAD"), std::nullopt);
  HW_CHECK_EQ(read_variable(environment, "ABSENT"), std::nullopt);
}

HW_TEST(read_flag_variable_is_on_unless_exactly_zero) {
  struct Case {
    std::optional<const char*> value;
    bool on;
  };
  // "\xff" is off because it reads as unset, not because of its text.
  const Case cases[] = {
      {std::nullopt, false}, {"0", false}, {"", true},      {"1", true},
      {"00", true},          {" 0", true}, {"false", true}, {"\xff", false},
  };
  for (const Case& c : cases) {
    // Records the case's value so a failed check reports which row broke.
    HW_CAPTURE(c.value);
    const Environment environment =
        c.value ? Environment{{"TEST_NOCAPTURE", *c.value}} : Environment{};
    HW_CHECK_EQ(read_flag_variable(environment, "TEST_NOCAPTURE"), c.on);
  }
}

HW_TEST(read_time_limits_reads_warn_and_critical_milliseconds) {
  HW_CHECK_EQ(read_time_limits(Environment{}, "TEST_TIME_UNIT", k_unit_time_limits),
              (TimeLimits{50, 100}));
  // A leading '+' and leading zeros are accepted in each half: "+5" gives 5 and "007" gives 7.
  HW_CHECK_EQ(read_time_limits(Environment{{"TEST_TIME_UNIT", "+5,007"}}, "TEST_TIME_UNIT",
                               k_unit_time_limits),
              (TimeLimits{5, 7}));
  HW_CHECK_EQ(read_time_limits(Environment{{"TEST_TIME_UNIT", "100,100"}}, "TEST_TIME_UNIT",
                               k_unit_time_limits),
              (TimeLimits{100, 100}));
  // A value that is not UTF-8 counts as unset.
  HW_CHECK_EQ(read_time_limits(Environment{{"TEST_TIME_DOCTEST", "\xff"}}, "TEST_TIME_DOCTEST",
                               k_doctest_time_limits),
              (TimeLimits{500, 1000}));
}

HW_TEST(read_time_limits_stops_on_a_malformed_value) {
  struct Case {
    const char* value;
    const char* message;
  };
  // The messages print the raw part after "got ", so " 1,2" shows two spaces;
  // "18446744073709551616" is one past the largest 64-bit value and is refused as not a number;
  // "200,100" and "1,0" parse but fail the order check.
  const Case cases[] = {
      {"100",
       "Duration variable TEST_TIME_UNIT expected to have 2 numbers separated by comma, "
       "but got 100"},
      {"",
       "Duration variable TEST_TIME_UNIT expected to have 2 numbers separated by comma, "
       "but got "},
      {"100,abc",
       "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got abc"},
      {"1,2,3",
       "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got 2,3"},
      {"x,y", "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got x"},
      {",5", "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got "},
      {" 1,2", "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got  1"},
      {"100;200",
       "Duration variable TEST_TIME_UNIT expected to have 2 numbers separated by comma, "
       "but got 100;200"},
      {"100,abc",
       "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got abc"},
      {"abc,100",
       "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got abc"},
      {"abc,xyz",
       "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got abc"},
      {"1,2,3",
       "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got 2,3"},
      {"x,y", "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got x"},
      {",5", "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got "},
      {"5,", "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got "},
      {" 1,2", "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got  1"},
      {"1, 2", "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got  2"},
      {"-1,5", "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got -1"},
      {"18446744073709551616,1",
       "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got "
       "18446744073709551616"},
      {"200,100", "Test execution warn time should be less or equal to the critical time"},
      {"1,0", "Test execution warn time should be less or equal to the critical time"},
  };
  for (const Case& c : cases) {
    HW_CAPTURE(c.value);
    // Each case gets a fresh Environment that holds only TEST_TIME_UNIT.
    const Environment environment{{"TEST_TIME_UNIT", c.value}};
    HW_CHECK_EQ(
        fatal_message([&] {
          // The result is discarded; only the thrown message matters.
          static_cast<void>(read_time_limits(environment, "TEST_TIME_UNIT", k_unit_time_limits));
        }),
        c.message);
  }
  // The messages name the variable read.
  HW_CHECK_EQ(fatal_message([] {
                static_cast<void>(read_time_limits(Environment{{"TEST_TIME_DOCTEST", "3"}},
                                                   "TEST_TIME_DOCTEST", k_doctest_time_limits));
              }),
              "Duration variable TEST_TIME_DOCTEST expected to have 2 numbers separated by comma, "
              "but got 3");
  HW_CHECK_EQ(
      fatal_message([] {
        static_cast<void>(read_time_limits(Environment{{"TEST_TIME_INTEGRATION", "1,x"}},
                                           "TEST_TIME_INTEGRATION", k_integration_time_limits));
      }),
      "Duration value in variable TEST_TIME_INTEGRATION is expected to be a number, but got "
      "x");
}

HW_TEST(read_shuffle_seed_variable_reads_the_seed_or_stops) {
  HW_CHECK_EQ(read_shuffle_seed_variable(Environment{}), std::nullopt);
  // 0 and the largest 64-bit value are both accepted, so every uint64 is a valid seed.
  HW_CHECK_EQ(read_shuffle_seed_variable(Environment{{"TEST_SHUFFLE_SEED", "0"}}), 0u);
  HW_CHECK_EQ(
      read_shuffle_seed_variable(Environment{{"TEST_SHUFFLE_SEED", "18446744073709551615"}}),
      UINT64_MAX);
  HW_CHECK_EQ(read_shuffle_seed_variable(Environment{{"TEST_SHUFFLE_SEED", "+31"}}), 31u);
  HW_CHECK_EQ(read_shuffle_seed_variable(Environment{{"TEST_SHUFFLE_SEED", "\xff"}}), std::nullopt);
  // Each value is set, so it throws rather than reading as unset; "+" alone has no digits and ""
  // has none either.
  for (const char* value : {"abc", "", "-1", " 5", "5 ", "+", "18446744073709551616"}) {
    HW_CAPTURE(value);
    HW_CHECK_EQ(
        fatal_message([&] {
          static_cast<void>(read_shuffle_seed_variable(Environment{{"TEST_SHUFFLE_SEED", value}}));
        }),
        std::string("TEST_SHUFFLE_SEED is `") + value + "`, should be a number.");
  }
}

HW_TEST(read_test_timeout_reads_whole_seconds_or_stops) {
  HW_CHECK_EQ(read_test_timeout(Environment{}), std::nullopt);
  HW_CHECK_EQ(read_test_timeout(Environment{{"HWSUITE_TEST_TIMEOUT", "+05"}}), 5u);
  // The upper bound is inclusive: 18,000,000,000 passes, while 18000000001 in the loop below is
  // refused.
  HW_CHECK_EQ(read_test_timeout(Environment{{"HWSUITE_TEST_TIMEOUT", "18000000000"}}),
              18'000'000'000u);
  HW_CHECK_EQ(read_test_timeout(Environment{{"HWSUITE_TEST_TIMEOUT", "\xff"}}), std::nullopt);
  // "0" fails the positive check and the others fail as numbers, yet all give the same message.
  for (const char* value : {"0", "", "-1", "1.5", "10s", " 1", "18000000001", "\u0663"}) {
    HW_CAPTURE(value);
    HW_CHECK_EQ(
        fatal_message([&] {
          static_cast<void>(read_test_timeout(Environment{{"HWSUITE_TEST_TIMEOUT", value}}));
        }),
        std::string("HWSUITE_TEST_TIMEOUT is `") + value +
            "`, should be a positive whole number of seconds.");
  }
}

HW_TEST(default_thread_count_takes_the_variable_then_the_processors) {
  const ProcessorCount three = [] { return std::optional<std::uint64_t>(3); };
  const ProcessorCount unknown = [] { return std::optional<std::uint64_t>(); };
  HW_CHECK_EQ(default_thread_count(Environment{}, three), 3u);
  // With no variable and no processor count the result falls back to 1.
  HW_CHECK_EQ(default_thread_count(Environment{}, unknown), 1u);
  // A valid TEST_THREADS wins over the 3 processors, and "+08" reads as 8.
  HW_CHECK_EQ(default_thread_count(Environment{{"TEST_THREADS", "+08"}}, three), 8u);
  // A non-UTF-8 TEST_THREADS counts as unset, so the processor count is used instead of stopping.
  HW_CHECK_EQ(default_thread_count(Environment{{"TEST_THREADS", "\xff"}}, three), 3u);
  for (const char* value :
       {"0", "00", "+0", "", "-1", "two", " 1", "1 ", "0x1", "\u0663", "18446744073709551616"}) {
    HW_CAPTURE(value);
    HW_CHECK_EQ(
        fatal_message([&] {
          static_cast<void>(default_thread_count(Environment{{"TEST_THREADS", value}}, three));
        }),
        std::string("TEST_THREADS is `") + value + "`, should be a positive integer.");
  }
}

HW_TEST(read_shard_variables_shards_only_when_the_count_is_set_and_not_zero) {
  struct Case {
    Environment environment;
    std::optional<Shard> shard;
  };
  // An index alone shards nothing, and when the count is 0 or not UTF-8 the index is never read,
  // so "x" passes; the last case pairs the largest count with the index just below it.
  const Case cases[] = {
      {{}, std::nullopt},
      {{{"TEST_SHARD_INDEX", "3"}}, std::nullopt},
      {{{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "x"}}, std::nullopt},
      {{{"TEST_TOTAL_SHARDS", "+00"}}, std::nullopt},
      {{{"TEST_TOTAL_SHARDS", "\xff"}, {"TEST_SHARD_INDEX", "x"}}, std::nullopt},
      {{{"TEST_TOTAL_SHARDS", "1"}, {"TEST_SHARD_INDEX", "0"}}, Shard{0, 1}},
      {{{"TEST_TOTAL_SHARDS", "04"}, {"TEST_SHARD_INDEX", "+3"}}, Shard{3, 4}},
      {{{"TEST_TOTAL_SHARDS", "18446744073709551615"},
        {"TEST_SHARD_INDEX", "18446744073709551614"}},
       Shard{UINT64_MAX - 1, UINT64_MAX}},
  };
  for (const Case& c : cases) {
    // Compares both fields through Shard's defaulted ==, and an expected nullopt matches only an
    // empty result.
    HW_CHECK_EQ(read_shard_variables(c.environment), c.shard);
  }
}

HW_TEST(read_shard_variables_stops_on_a_malformed_count_or_index) {
  struct Case {
    std::optional<const char*> count;
    std::optional<const char*> index;
    const char* message;
  };
  // The messages quote the raw text, so "+4" appears as set rather than as 4, and a non-UTF-8
  // index is reported as not set.
  const Case cases[] = {
      {"", "0", "TEST_TOTAL_SHARDS is ``, should be a number."},
      {"two", "0", "TEST_TOTAL_SHARDS is `two`, should be a number."},
      {"-1", "0", "TEST_TOTAL_SHARDS is `-1`, should be a number."},
      {" 2", "0", "TEST_TOTAL_SHARDS is ` 2`, should be a number."},
      {"18446744073709551616", "0",
       "TEST_TOTAL_SHARDS is `18446744073709551616`, should be a number."},
      {"4", std::nullopt, "TEST_TOTAL_SHARDS is `4`, but TEST_SHARD_INDEX is not set."},
      {"4", "\xff", "TEST_TOTAL_SHARDS is `4`, but TEST_SHARD_INDEX is not set."},
      {"4", "", "TEST_SHARD_INDEX is ``, should be a number."},
      {"4", "1x", "TEST_SHARD_INDEX is `1x`, should be a number."},
      {"4", "4", "TEST_SHARD_INDEX is `4`, should be below TEST_TOTAL_SHARDS (4)."},
      {"+4", "07", "TEST_SHARD_INDEX is `07`, should be below TEST_TOTAL_SHARDS (+4)."},
  };
  for (const Case& c : cases) {
    HW_CAPTURE(c.count, c.index);
    // Built from a vector so either variable can be left out in a case.
    std::vector<std::pair<std::string_view, std::string_view>> variables;
    if (c.count) {
      variables.emplace_back("TEST_TOTAL_SHARDS", *c.count);
    }
    if (c.index) {
      variables.emplace_back("TEST_SHARD_INDEX", *c.index);
    }
    const Environment environment(variables);
    HW_CHECK_EQ(fatal_message([&] { static_cast<void>(read_shard_variables(environment)); }),
                c.message);
  }
}

HW_TEST(read_test_only_filters_splits_at_single_colons_and_drops_empty_pieces) {
  struct Case {
    std::optional<const char*> value;
    std::vector<std::string> filters;
  };
  // "::" is one pair and stays whole; ":::" splits at its third colon into "::" and an empty piece
  // that is dropped; "a:::b" gives "a::" and "b"; a lone ":" leaves two empty pieces, both
  // dropped.
  const Case cases[] = {
      {std::nullopt, {}},
      {"", {}},
      {":", {}},
      {"::", {"::"}},
      {":::", {"::"}},
      {"net", {"net"}},
      {"net:disk", {"net", "disk"}},
      {"net::ping:disk", {"net::ping", "disk"}},
      {"net::ping::", {"net::ping::"}},
      {"a:::b", {"a::", "b"}},
      {":a b:", {"a b"}},
      {"\xff", {}},
  };
  for (const Case& c : cases) {
    HW_CAPTURE(c.value);
    // Leaves the variable out entirely for the nullopt case, which differs from setting it to "".
    const Environment environment =
        c.value ? Environment{{"TESTBRIDGE_TEST_ONLY", *c.value}} : Environment{};
    HW_CHECK_EQ(read_test_only_filters(environment), c.filters);
  }
}

}  // namespace
}  // namespace hwsuite
