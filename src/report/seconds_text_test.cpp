/*
 * Checks the elapsed-time text functions against fixed cases and against the standard library.
 * Two-decimal text is compared with std::to_chars in fixed format over hand-picked ties, swept
 * nanosecond values, exact binary fractions and seeded random magnitudes. The shortest text built
 * from an ElapsedTime is compared with the text built from its double. Values are made through
 * ElapsedTime::as_seconds, the way reports make them.
 */
#include "report/seconds_text.h"

#include <hwsuite/hwsuite.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "report/report_writer.h"

namespace hwsuite {
namespace {

HW_SUITE(report::seconds_text);

double seconds(std::uint64_t whole, std::uint32_t nanoseconds) {
  return ElapsedTime{whole, nanoseconds}.as_seconds();
}

HW_TEST(two_decimal_rounds_the_exact_value_to_the_nearest_hundredth_ties_to_even) {
  struct Case {
    double value;
    const char* text;
  };
  // 1.999999999 carries through every digit to 2.00, while 2.5 and 0.125 are exact in binary, so
  // they test the tie rule itself.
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
    HW_CHECK_EQ(two_decimal_seconds(c.value), c.text, "expected ", c.text);
  }
}

HW_TEST(shortest_writes_the_shortest_round_trip_digits_without_an_exponent) {
  struct Case {
    double value;
    const char* text;
  };
  // Tiny values keep all their leading zeros instead of switching to an exponent, and 1e17 seconds
  // is written out as its full integer digits.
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
    HW_CHECK_EQ(shortest_seconds(c.value), c.text, "expected ", c.text);
  }
}

// `value` exactly, as a hexadecimal floating-point literal.
std::string hexadecimal(double value) {
  char buffer[64];
  // %a prints the double's bits exactly, so a failing value can be reproduced; snprintf returns
  // the length written, which is well under 64 for any double.
  const int size = std::snprintf(buffer, sizeof buffer, "%a", value);
  return std::string(buffer, static_cast<std::size_t>(size));
}

std::string library_two_decimals(double value) {
  // Two decimals of the largest finite double take 309 integer digits plus sign and point, so 1100
  // bytes always hold the result and to_chars cannot run out of room here.
  char buffer[1100];
  return std::string(
      buffer,
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2).ptr);
}

HW_TEST(two_decimal_agrees_with_the_library_everywhere) {
  // Includes signed zero, a negative value, the smallest subnormal, 2^52 and 2^53 where the
  // spacing of doubles reaches 1 and 2, and decimal ties such as 1.005 and 99.995 that binary
  // cannot hold exactly.
  std::vector<double> values = {0.0,   5e-324, 1e-300, 0.004999999, 0.005,  0.015,  0.125,
                                0.375, 0.625,  2.5,    1.005,       0x1p52, 0x1p53, 0x1p53 - 1,
                                1e300, -0.0,   -1.25,  0.995,       9.995,  99.995};
  for (std::uint64_t whole : {0u, 1u, 59u, 3725u}) {
    // Steps of 499,999 ns walk across every hundredth of each whole second, with a different
    // remainder each time.
    for (std::uint32_t nanoseconds = 0; nanoseconds < 1'000'000'000; nanoseconds += 499'999) {
      values.push_back(seconds(whole, nanoseconds));
    }
  }
  for (std::uint32_t thousandths = 0; thousandths < 20'000; ++thousandths) {
    values.push_back(thousandths / 1000.0);
    // Dividing by 8 gives exact multiples of 0.125, many of them exact ties at the third decimal,
    // e.g. 3/8 = 0.375.
    values.push_back(thousandths / 8.0);
  }
  // The fixed seed gives the same values on every run; scaling [0.5, 1) by 2^-70 to 2^60 spreads
  // them from about 4e-22 to about 1e18.
  std::mt19937_64 random(11);
  for (int i = 0; i < 100'000; ++i) {
    values.push_back(std::ldexp(std::uniform_real_distribution<double>(0.5, 1.0)(random),
                                std::uniform_int_distribution<int>(-70, 60)(random)));
  }
  for (const double value : values) {
    HW_INFO("value ", hexadecimal(value));  // made only when the check fails
    HW_ASSERT_EQ(two_decimal_seconds(value), library_two_decimals(value));
  }
}

HW_TEST(shortest_from_the_elapsed_time_agrees_with_the_double) {
  // UINT64_MAX seconds tests the top of the range; then come every nanosecond count below 100,000,
  // random counts, and each single digit at each decimal place.
  std::vector<ElapsedTime> times = {{0, 0}, {1, 0}, {2, 500'000'000}, {UINT64_MAX, 999'999'999}};
  for (std::uint32_t nanoseconds = 0; nanoseconds < 100'000; ++nanoseconds) {
    times.push_back({0, nanoseconds});
  }
  std::mt19937 random(7);
  for (int i = 0; i < 100'000; ++i) {
    times.push_back({0, std::uniform_int_distribution<std::uint32_t>(0, 999'999'999)(random)});
  }
  for (std::uint32_t step = 1; step < 1'000'000'000; step *= 10) {
    for (std::uint32_t digit = 1; digit <= 9; ++digit) {
      times.push_back({0, digit * step});
    }
  }
  for (const ElapsedTime& time : times) {
    HW_ASSERT_EQ(shortest_seconds(time), shortest_seconds(time.as_seconds()), time.seconds, " s ",
                 time.nanoseconds, " ns");
  }
}

}  // namespace
}  // namespace hwsuite
