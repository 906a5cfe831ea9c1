/*
 * Formats benchmark times: bench_decimals picks 0, 2 or 3 decimals from the median, and
 * append_bench_nanoseconds rounds picoseconds to that many decimals of a nanosecond, then writes
 * whole and fraction digits.
 */
#include "report/bench_text.h"

#include "base/decimal.h"

namespace hwsuite {

unsigned bench_decimals(std::uint64_t median_picoseconds) {
  if (median_picoseconds >= 1000) {
    return 0;
  }
  return median_picoseconds >= 100 ? 2 : 3;
}

void append_bench_nanoseconds(std::string& text, std::uint64_t picoseconds, unsigned decimals,
                              bool grouped) {
  std::uint64_t unit = 1000;  // picoseconds per step of the last digit written
  std::uint64_t scale = 1;    // steps per nanosecond
  // unit stops at one picosecond, so more than three decimals still rounds to picosecond steps.
  for (unsigned i = 0; i < decimals && unit > 1; ++i) {
    unit /= 10;
    scale *= 10;
  }
  // Rounds half up to a whole step: 306 ps with two decimals has unit 10, so 30 steps plus one for
  // the remainder 6, giving 31 steps and "0.31".
  const std::uint64_t steps = picoseconds / unit + (picoseconds % unit >= (unit + 1) / 2 ? 1 : 0);
  const DecimalDigits whole(steps / scale);
  const std::string_view digits = whole.view();
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that leaves a multiple of three digits after it: 1234567
    // gives 1,234,567.
    if (grouped && i != 0 && (digits.size() - i) % 3 == 0) {
      text += ',';
    }
    text += digits[i];
  }
  if (scale == 1) {
    return;
  }
  text += '.';
  std::uint64_t fraction = steps % scale;
  for (std::uint64_t place = scale / 10; place != 0; place /= 10) {
    text += static_cast<char>('0' + fraction / place);
    fraction %= place;
  }
}

}  // namespace hwsuite
