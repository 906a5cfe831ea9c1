#pragma once
// The elapsed time as text: two decimals for the human-readable reports, the shortest
// round-trip decimal for the JSON report.

#include <string>

#include "report/report_writer.h"

namespace hwsuite {

// Fixed-point with exactly two digits after the point: the hundredth nearest to the exact
// value of `seconds`, a tie going to the even digit ("0.12" for 0.125, "2.50" for 2.5).
std::string two_decimal_seconds(double seconds);

// Fixed-point with exactly three digits after the point, for the time of one test ("0.012").
std::string three_decimal_seconds(double seconds);

// The shortest digits that read back as the same double, in positional notation: no
// exponent, no trailing zeros, no point for a whole number ("0.000000001", "1.5", "2").
std::string shortest_seconds(double seconds);

// The same for `elapsed.as_seconds()`, worked out from the whole seconds and nanoseconds.
std::string shortest_seconds(const ElapsedTime& elapsed);

}  // namespace hwsuite
