#include "report/seconds_text.h"

#include <gtest/gtest.h>

#include "report/report_writer.h"

namespace hwsuite {
namespace {

double seconds(std::uint64_t whole, std::uint32_t nanoseconds) {
  return ElapsedTime{whole, nanoseconds}.as_seconds();
}

TEST(TwoDecimalSeconds, RoundsTheExactValueToTheNearestHundredthTiesToEven) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.00"},
      {0.125, "0.12"},
      {0.375, "0.38"},
      {2.5, "2.50"},
      {seconds(0, 4'999'999), "0.00"},
      {seconds(0, 5'000'000), "0.01"},   // 0.005 is stored a little above the tie
      {seconds(0, 15'000'000), "0.01"},  // and 0.015 a little below it
      {seconds(3725, 0), "3725.00"},     // seconds only, never minutes
      {seconds(1, 999'999'999), "2.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(two_decimal_seconds(c.value), c.text);
  }
}

TEST(ShortestSeconds, WritesTheShortestRoundTripDigitsWithoutAnExponent) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {seconds(0, 0), "0"},
      {seconds(0, 1), "0.000000001"},
      {seconds(0, 999), "0.000000999"},
      {seconds(0, 52'931), "0.000052931"},
      {seconds(1, 500'000'000), "1.5"},
      {seconds(2, 0), "2"},
      {seconds(1, 1), "1.000000001"},
      {seconds(100'000'000'000'000'000, 0), "100000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shortest_seconds(c.value), c.text);
  }
}

}  // namespace
}  // namespace hwsuite
