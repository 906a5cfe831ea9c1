/*
 * Checks three helpers against tables of cases: within_four_ulps in both argument orders and for
 * floats, approximately with a relative epsilon and an absolute margin, and capture_name on a
 * comma-joined argument list. Each row labels itself through HW_INFO or extra check arguments, so
 * a failing row shows its inputs.
 */
#include "runner/assertions.h"

#include <cmath>
#include <limits>
#include <string>

#include "hwsuite/hwsuite.h"

namespace hwsuite::detail {
namespace {

HW_SUITE(runner::assertions);

// Four nextafter steps above 1.0 still compare equal and five do not. The denormal rows count
// steps through zero: 2*tiny down to 0 is two steps, and on to -2*tiny is two more, four in all,
// while 3*tiny makes five.
HW_TEST(within_four_ulps_counts_units_in_the_last_place_across_zero_and_refuses_nan) {
  const double one = 1.0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double tiny = std::numeric_limits<double>::denorm_min();
  struct Case {
    double a;
    double b;
    bool equal;
  };
  const Case cases[] = {
      {one, std::nextafter(std::nextafter(std::nextafter(std::nextafter(one, 2), 2), 2), 2), true},
      {one,
       std::nextafter(
           std::nextafter(std::nextafter(std::nextafter(std::nextafter(one, 2), 2), 2), 2), 2),
       false},
      {-one, -std::nextafter(std::nextafter(one, 2), 2), true},
      {-one, one, false},
      {0.0, -0.0, true},
      {2 * tiny, -2 * tiny, true},  // four steps through zero
      {3 * tiny, -2 * tiny, false},
      {inf, inf, true},
      {inf, -inf, false},
      {std::numeric_limits<double>::max(), inf, true},  // one step below infinity
      {nan, nan, false},
      {nan, one, false},
      {0.1 + 0.2, 0.3, true},
  };
  for (const Case& c : cases) {
    HW_INFO(std::to_string(c.a), " ", std::to_string(c.b));
    HW_CHECK_EQ(within_four_ulps(c.a, c.b), c.equal);
    // Swapping the arguments must give the same answer, so the distance is symmetric.
    HW_CHECK_EQ(within_four_ulps(c.b, c.a), c.equal);
  }
  float f = 1.0f;
  for (int i = 0; i < 4; ++i) {
    f = std::nextafter(f, 2.0f);
  }
  HW_CHECK(within_four_ulps(1.0f, f));
  HW_CHECK(!within_four_ulps(1.0f, std::nextafter(f, 2.0f)));
  HW_CHECK(!within_four_ulps(1.0f, 1.0001f));  // as double the two would be far apart too
  HW_CHECK(!within_four_ulps(std::nanf(""), std::nanf("")));
}

HW_TEST(approximately_is_relative_to_the_expected_value_or_within_the_margin) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    double expected;
    double epsilon;
    double margin;
    bool equal;
  };
  // The tolerance scales with the expected value: 100.5 against 100 is 0.5 off, within 0.01*100 =
  // 1, while 101.5 is 1.5 off. Against 0 the relative part is 0, so 0.001 passes only with margin
  // 0.01. 1.6 against 1 is 0.6 off, past margin 0.5.
  const Case cases[] = {
      {100.5, 100, 0.01, 0, true},  {101.5, 100, 0.01, 0, false}, {-100.5, -100, 0.01, 0, true},
      {0.001, 0, 0.01, 0, false},   {0.001, 0, 0.01, 0.01, true}, {1.5, 1, 0, 0.5, true},
      {1.6, 1, 0, 0.5, false},      {inf, inf, 0.01, 0, true},    {-inf, inf, 0.01, 0, false},
      {NAN, NAN, 0.01, inf, false}, {NAN, 1, 0.01, inf, false},
  };
  for (const Case& c : cases) {
    HW_CHECK_EQ(approximately(c.value, c.expected, c.epsilon, c.margin), c.equal,
                std::to_string(c.value), " ", std::to_string(c.expected));
  }
}

HW_TEST(capture_name_splits_the_arguments_at_the_commas_outside_brackets_and_quotes) {
  // Commas inside parentheses, brackets, braces and quotes do not split a name, so this yields
  // five names, trimmed of surrounding spaces.
  const char* names = "x,  f(a, b) , s[\"i,j\"], {1, 2}, ','";
  // The first name has no prefix; each later one starts a new indented line.
  const std::string expected[] = {
      "x := ", "\n  f(a, b) := ", "\n  s[\"i,j\"] := ", "\n  {1, 2} := ", "\n  ',' := "};
  for (unsigned long i = 0; i < 5; ++i) {
    ValueText text;
    capture_name(text, names, i);
    HW_CHECK_EQ(text.text, expected[i]);
  }
}

}  // namespace
}  // namespace hwsuite::detail
