#pragma once
// A measured benchmark's time per iteration as the reports write it.

#include <cstdint>
#include <string>

namespace hwsuite {

// The decimals a benchmark's figures are written with, chosen by its median in picoseconds:
// none from 1 ns up (whole nanoseconds, as the clock gives them), two below it and three
// below 0.1 ns, so that a body that takes a fraction of a nanosecond shows its time.
unsigned bench_decimals(std::uint64_t median_picoseconds);

// `picoseconds` as nanoseconds with `decimals` decimals, rounded half up: "1,234,567" (the
// whole digits grouped in threes when `grouped`), "0.31", "0.007".
void append_bench_nanoseconds(std::string& text, std::uint64_t picoseconds, unsigned decimals,
                              bool grouped);

}  // namespace hwsuite
