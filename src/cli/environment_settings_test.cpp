#include "cli/environment_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/fatal_error.h"

namespace hwsuite {
namespace {

// The message of the FatalError that `action` throws, or "" when it returns.
template <typename Action>
std::string fatal_message(Action action) {
  try {
    action();
  } catch (const FatalError& error) {
    return error.message();
  }
  return "";
}

TEST(ReadVariable, CountsAVariableAsSetOnlyWhenPresentAndUtf8) {
  const Environment environment{{"EMPTY", ""}, {"SPACED", " 1 "}, {"BAD", "a\xff"}};
  EXPECT_EQ(read_variable(environment, "EMPTY"), "");
  EXPECT_EQ(read_variable(environment, "SPACED"), " 1 ");
  EXPECT_EQ(read_variable(environment, "BAD"), std::nullopt);
  EXPECT_EQ(read_variable(environment, "ABSENT"), std::nullopt);
}

TEST(ReadFlagVariable, IsOnUnlessExactlyZero) {
  struct Case {
    std::optional<const char*> value;
    bool on;
  };
  const Case cases[] = {
      {std::nullopt, false}, {"0", false}, {"", true},      {"1", true},
      {"00", true},          {" 0", true}, {"false", true}, {"\xff", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    const Environment environment =
        c.value ? Environment{{"TEST_NOCAPTURE", *c.value}} : Environment{};
    EXPECT_EQ(read_flag_variable(environment, "TEST_NOCAPTURE"), c.on);
  }
}

TEST(ReadTimeLimits, ReadsWarnAndCriticalMilliseconds) {
  EXPECT_EQ(read_time_limits(Environment{}, "TEST_TIME_UNIT", k_unit_time_limits),
            (TimeLimits{50, 100}));
  EXPECT_EQ(read_time_limits(Environment{{"TEST_TIME_UNIT", "+5,007"}}, "TEST_TIME_UNIT",
                             k_unit_time_limits),
            (TimeLimits{5, 7}));
  EXPECT_EQ(read_time_limits(Environment{{"TEST_TIME_UNIT", "100,100"}}, "TEST_TIME_UNIT",
                             k_unit_time_limits),
            (TimeLimits{100, 100}));
  // A value that is not UTF-8 counts as unset.
  EXPECT_EQ(read_time_limits(Environment{{"TEST_TIME_DOCTEST", "\xff"}}, "TEST_TIME_DOCTEST",
                             k_doctest_time_limits),
            (TimeLimits{500, 1000}));
}

TEST(ReadTimeLimits, StopsOnAMalformedValue) {
  struct Case {
    const char* value;
    const char* message;
  };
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
    SCOPED_TRACE(c.value);
    const Environment environment{{"TEST_TIME_UNIT", c.value}};
    EXPECT_EQ(
        fatal_message([&] {
          static_cast<void>(read_time_limits(environment, "TEST_TIME_UNIT", k_unit_time_limits));
        }),
        c.message);
  }
  // The messages name the variable read.
  EXPECT_EQ(fatal_message([] {
              static_cast<void>(read_time_limits(Environment{{"TEST_TIME_DOCTEST", "3"}},
                                                 "TEST_TIME_DOCTEST", k_doctest_time_limits));
            }),
            "Duration variable TEST_TIME_DOCTEST expected to have 2 numbers separated by comma, "
            "but got 3");
  EXPECT_EQ(
      fatal_message([] {
        static_cast<void>(read_time_limits(Environment{{"TEST_TIME_INTEGRATION", "1,x"}},
                                           "TEST_TIME_INTEGRATION", k_integration_time_limits));
      }),
      "Duration value in variable TEST_TIME_INTEGRATION is expected to be a number, but got "
      "x");
}

TEST(ReadShuffleSeedVariable, ReadsTheSeedOrStops) {
  EXPECT_EQ(read_shuffle_seed_variable(Environment{}), std::nullopt);
  EXPECT_EQ(read_shuffle_seed_variable(Environment{{"TEST_SHUFFLE_SEED", "0"}}), 0u);
  EXPECT_EQ(read_shuffle_seed_variable(Environment{{"TEST_SHUFFLE_SEED", "18446744073709551615"}}),
            UINT64_MAX);
  EXPECT_EQ(read_shuffle_seed_variable(Environment{{"TEST_SHUFFLE_SEED", "+31"}}), 31u);
  EXPECT_EQ(read_shuffle_seed_variable(Environment{{"TEST_SHUFFLE_SEED", "\xff"}}), std::nullopt);
  for (const char* value : {"abc", "", "-1", " 5", "5 ", "+", "18446744073709551616"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(
        fatal_message([&] {
          static_cast<void>(read_shuffle_seed_variable(Environment{{"TEST_SHUFFLE_SEED", value}}));
        }),
        std::string("TEST_SHUFFLE_SEED is `") + value + "`, should be a number.");
  }
}

TEST(ReadTestTimeout, ReadsWholeSecondsOrStops) {
  EXPECT_EQ(read_test_timeout(Environment{}), std::nullopt);
  EXPECT_EQ(read_test_timeout(Environment{{"HWSUITE_TEST_TIMEOUT", "+05"}}), 5u);
  EXPECT_EQ(read_test_timeout(Environment{{"HWSUITE_TEST_TIMEOUT", "18000000000"}}),
            18'000'000'000u);
  EXPECT_EQ(read_test_timeout(Environment{{"HWSUITE_TEST_TIMEOUT", "\xff"}}), std::nullopt);
  for (const char* value : {"0", "", "-1", "1.5", "10s", " 1", "18000000001", "\u0663"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(fatal_message([&] {
                static_cast<void>(read_test_timeout(Environment{{"HWSUITE_TEST_TIMEOUT", value}}));
              }),
              std::string("HWSUITE_TEST_TIMEOUT is `") + value +
                  "`, should be a positive whole number of seconds.");
  }
}

TEST(DefaultThreadCount, TakesTheVariableThenTheProcessors) {
  const ProcessorCount three = [] { return std::optional<std::uint64_t>(3); };
  const ProcessorCount unknown = [] { return std::optional<std::uint64_t>(); };
  EXPECT_EQ(default_thread_count(Environment{}, three), 3u);
  EXPECT_EQ(default_thread_count(Environment{}, unknown), 1u);
  EXPECT_EQ(default_thread_count(Environment{{"TEST_THREADS", "+08"}}, three), 8u);
  EXPECT_EQ(default_thread_count(Environment{{"TEST_THREADS", "\xff"}}, three), 3u);
  for (const char* value :
       {"0", "00", "+0", "", "-1", "two", " 1", "1 ", "0x1", "\u0663", "18446744073709551616"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(
        fatal_message([&] {
          static_cast<void>(default_thread_count(Environment{{"TEST_THREADS", value}}, three));
        }),
        std::string("TEST_THREADS is `") + value + "`, should be a positive integer.");
  }
}

TEST(ReadShardVariables, ShardsOnlyWhenTheCountIsSetAndNotZero) {
  struct Case {
    Environment environment;
    std::optional<Shard> shard;
  };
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
    EXPECT_EQ(read_shard_variables(c.environment), c.shard);
  }
}

TEST(ReadShardVariables, StopsOnAMalformedCountOrIndex) {
  struct Case {
    std::optional<const char*> count;
    std::optional<const char*> index;
    const char* message;
  };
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
    SCOPED_TRACE(c.message);
    std::vector<std::pair<std::string_view, std::string_view>> variables;
    if (c.count) {
      variables.emplace_back("TEST_TOTAL_SHARDS", *c.count);
    }
    if (c.index) {
      variables.emplace_back("TEST_SHARD_INDEX", *c.index);
    }
    const Environment environment(variables);
    EXPECT_EQ(fatal_message([&] { static_cast<void>(read_shard_variables(environment)); }),
              c.message);
  }
}

TEST(ReadTestOnlyFilters, SplitsAtSingleColonsAndDropsEmptyPieces) {
  struct Case {
    std::optional<const char*> value;
    std::vector<std::string> filters;
  };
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
    SCOPED_TRACE(c.value.value_or("(unset)"));
    const Environment environment =
        c.value ? Environment{{"TESTBRIDGE_TEST_ONLY", *c.value}} : Environment{};
    EXPECT_EQ(read_test_only_filters(environment), c.filters);
  }
}

}  // namespace
}  // namespace hwsuite
