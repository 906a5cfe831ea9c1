/*
 * Checks expand_capability and format_number against tables of cases. Each row gives a capability
 * with parameters, or a number with flags, and the row's loop compares the output bytes or the
 * error message exactly. The helper expand builds new CapabilityVariables for each call, so only
 * the two variable tests see values carried from one expansion into the next. error_of and text_of
 * put the unexpected side of a result into each assertion's context. The cases that pad to
 * megabytes compare sizes first, then whole strings as one fact, so that a failure does not print
 * the padding.
 */
#include "terminal/capability_expansion.h"

#include <hwsuite/hwsuite.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace hwsuite {
namespace {

// Groups every HW_TEST of this file under the one suite name.
HW_SUITE(terminal::capability_expansion);

using namespace std::string_literals;

// The 32-bit extremes show wrapping in %i and in arithmetic, and give the two operands that make
// division and %m overflow.
constexpr std::int32_t k_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t k_max = std::numeric_limits<std::int32_t>::max();

// Real capabilities of common terminals; the expected bytes below agree with what the
// system's curses library gives for them.
constexpr const char* k_setaf_256 =
    "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
// Nine parameters choose the attributes. %p9 picks between the two character sets, and either %p1
// or %p3 adds ;7. So the row {1, 0, 0, 0, 0, 1, 0, 0, 1} yields the first set, then ;1 for p6 and
// ;7 for p1.
constexpr const char* k_sgr =
    "%?%p9%t\x1b(0%e\x1b(B%;\x1b[0%?%p6%t;1%;%?%p5%t;2%;%?%p2%t;4%;%?%p1%p3%|%t;7%;%?%p4%t;5%;"
    "%?%p7%t;8%;m";
// Each component is scaled from 0..1000 to 0..255 by multiplying by 255 and dividing by 1000,
// which truncates, then printed as two upper-case hex digits. For example, 500 gives 127500 / 1000
// = 127, printed 7F, and 1000 gives 255, printed FF.
constexpr const char* k_initc =
    "\x1b]4;%p1%d;rgb:%p2%{255}%*%{1000}%/%2.2X/%p3%{255}%*%{1000}%/%2.2X/"
    "%p4%{255}%*%{1000}%/%2.2X\x1b\\";

// Uses new, all-zero variables for every call, so no table row can see what another row stored.
Expected<std::string, std::string> expand(std::string_view capability,
                                          const std::vector<std::int32_t>& parameters) {
  CapabilityVariables variables;
  return expand_capability(capability, parameters, variables);
}

// For the context of a check on an expansion, which is evaluated whether or not the check
// fails: the error of one that failed, the text of one that did not, else nothing.
std::string error_of(const Expected<std::string, std::string>& result) {
  return result ? std::string() : result.error();
}
std::string text_of(const Expected<std::string, std::string>& result) {
  return result ? *result : std::string();
}

// In expands_items `expected` holds the output bytes; in reports_the_first_error it holds the
// error message.
struct ExpansionCase {
  std::string capability;
  std::vector<std::int32_t> parameters;
  std::string expected;
};

HW_TEST(expands_items) {
  // Rows holding a NUL use the s literal, because a plain char pointer would end the string there.
  // As a worked row, k_setaf_256 with 10: 10 is not below 8 but is below 16, so the capability
  // prints 9 and then 10 - 8 = 2, giving "\x1b[92m". With 200 it falls through to "38;5;200". In
  // "%p1%5.3d" with -7, precision 3 makes the digits 007 after the sign, and width 5 adds one
  // blank.
  const ExpansionCase cases[] = {
      // Plain text, "%%" and bytes of every value pass through.
      {"", {}, ""},
      {"100%%", {}, "100%"},
      {"a\0\xff"s, {}, "a\0\xff"s},
      // Real capabilities.
      {"\x1b[3%p1%dm", {2}, "\x1b[32m"},
      {k_setaf_256, {2}, "\x1b[32m"},
      {k_setaf_256, {10}, "\x1b[92m"},
      {k_setaf_256, {200}, "\x1b[38;5;200m"},
      {k_sgr, {1, 0, 0, 0, 0, 1, 0, 0, 1}, "\x1b(0\x1b[0;1;7m"},
      {k_sgr, {0, 1, 1, 0, 1, 0, 1, 0, 0}, "\x1b(B\x1b[0;2;4;7;8m"},
      {k_sgr, {}, "\x1b(B\x1b[0m"},
      {k_initc, {3, 1000, 500, 0}, "\x1b]4;3;rgb:FF/7F/00\x1b\\"},
      {"\x1b[%i%p1%d;%p2%dH", {4, 9}, "\x1b[5;10H"},
      // Parameters: missing ones are 0, those after the ninth are ignored.
      {"%p9%d", {}, "0"},
      {"%p9%d%p1%d", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "91"},
      // %c writes the low 8 bits, and 0 as 0x80.
      {"%p1%c", {0}, "\x80"},
      {"%p1%c", {321}, "A"},
      {"%p1%c", {256}, "\0"s},
      {"%p1%c", {-1}, "\xff"},
      // Constants.
      {"%{2147483647}%d", {}, "2147483647"},
      {"%{}%d", {}, "0"},
      {"%{007}%d", {}, "7"},
      {"%'a'%d", {}, "97"},
      {"%'''%d", {}, "39"},
      {"%'%'%d", {}, "37"},
      {"%'\xff'%d", {}, "255"},
      // %i adds 1 to the first two parameters each time, wrapping.
      {"%i%p1%d;%p2%d", {0, 0}, "1;1"},
      {"%i%i%p1%d;%p2%d;%p3%d", {1, 2, 3}, "3;4;3"},
      {"%i%p1%d", {k_max}, "-2147483648"},
      // Arithmetic pops y, then x; results wrap around in 32 bits.
      {"%{7}%{2}%-%d", {}, "5"},
      {"%{7}%{2}%/%d %{7}%{2}%m%d", {}, "3 1"},
      {"%p1%{2}%/%d %p1%{2}%m%d", {-7}, "-3 -1"},
      {"%p1%p2%/%d %p1%p2%m%d", {7, -2}, "-3 1"},
      {"%{2147483647}%{1}%+%d", {}, "-2147483648"},
      {"%p1%{1}%-%d", {k_min}, "2147483647"},
      {"%{65536}%{65536}%*%d", {}, "0"},
      {"%{2147483647}%{2}%*%d", {}, "-2"},
      {"%p1%p2%m%d", {k_min, 1}, "0"},
      {"%{12}%{10}%&%d %{12}%{10}%|%d %{12}%{10}%^%d", {}, "8 14 6"},
      {"%{0}%~%d %p1%~%d", {k_min}, "-1 2147483647"},
      // Comparisons are signed.
      {"%p1%p2%<%d%p1%p2%>%d%p1%p2%=%d", {-1, 1}, "100"},
      {"%{3}%{3}%=%d", {}, "1"},
      {"%p1%p2%A%d%p1%p2%O%d", {1, 2}, "11"},
      {"%p1%p2%A%d%p1%p2%O%d", {1, 0}, "01"},
      {"%p1%p2%A%d%p1%p2%O%d", {-1, 5}, "01"},
      {"%p1%p2%A%d%p1%p2%O%d", {0, -1}, "00"},
      {"%p1%!%d", {-3}, "1"},
      {"%p1%!%d", {0}, "1"},
      {"%p1%!%d", {4}, "0"},
      // Conversions and format items.
      {"%p1%d%p1%o%p1%x%p1%X", {255}, "255377ffFF"},
      {"%p1%:-5d", {42}, "42   "},
      {"%p1%5.3d", {-7}, " -007"},
      {"%p1%:+.3d", {5}, "+05"},
      {"%p1% .3d", {5}, " 005"},
      {"%p1%#o", {0}, "00"},
      {"%p1%#o", {8}, "010"},
      {"%p1%#x", {255}, "0xff"},
      {"%p1%#x", {0}, "0"},
      {"%p1%x", {-1}, "ffffffff"},
      {"%p1%05d", {42}, "   42"},
      {"%p1%.d", {0}, "0"},
      {"%p1%:-+ #-8.4x|", {255}, "0x00ff  |"},
      {"%p1%# 6X", {255}, "  0XFF"},
      {"%p1%:+-6d|", {-42}, "-42   |"},
      // Conditionals: a true condition may be negative; chains pick one branch.
      {"%?%p1%t-%;x", {-1}, "-x"},
      {"%?%p1%t-%;x", {0}, "x"},
      {"%?%p1%tA%eB%;", {1}, "A"},
      {"%?%p1%tA%eB%;", {0}, "B"},
      {"%?%p1%{1}%=%tA%e%p1%{2}%=%tB%eC%;", {1}, "A"},
      {"%?%p1%{1}%=%tA%e%p1%{2}%=%tB%eC%;", {2}, "B"},
      {"%?%p1%{1}%=%tA%e%p1%{2}%=%tB%eC%;", {3}, "C"},
      // Nesting: an "e" of an inner conditional does not end the outer skip.
      {"%?%{0}%t%?%{1}%tA%eB%;C%eD%;", {}, "D"},
      {"%?%{1}%t%?%p1%tA%eB%;C%eD%;", {0}, "BC"},
      {"%?%{1}%tA%eB%?%{1}%tC%eD%;E%;F", {}, "AF"},
      // While skipping, "%%" is one pair, so the "e" after it is plain text.
      {"%?%{0}%tA%%eB%;C", {}, "C"},
      // Skipped items are not interpreted, so bad ones do no harm there.
      {"%?%{0}%t%Q%p0%l%;ok", {}, "ok"},
      // An item left open at the end is dropped.
      {"abc%", {}, "abc"},
      {"ab%p", {}, "ab"},
      {"ab%{12", {}, "ab"},
      {"ab%'a", {}, "ab"},
      {"ab%p1%:-5", {}, "ab"},
      {"ab%p1%.", {}, "ab"},
      {"x%?%{0}%tA", {}, "x"},
      {"x%?%{0}%tA%", {}, "x"},
      {"x%?%{1}%tA%eB", {}, "xA"},
  };
  // HW_CAPTURE labels any failure in this pass with its capability. HW_ASSERT ends the pass,
  // reporting the expansion's error, before *result would be read from a failed result.
  for (const auto& c : cases) {
    HW_CAPTURE(c.capability);
    // The nested rows show that skipping keeps count of inner conditionals. In
    // "%?%{1}%tA%eB%?%{1}%tC%eD%;E%;F" the true branch writes A. The skip to the outer %; then
    // passes over the inner %?, its %e and its %;, so B, C, D and E are never written and the
    // output is AF.
    const auto result = expand(c.capability, c.parameters);
    HW_ASSERT(result, error_of(result));
    HW_CHECK_EQ(*result, c.expected);
  }
}

// Every row must fail, with exactly the given message. The row for byte 0xE9 expects that byte
// written back in the message as the two bytes C3 A9. A leading minus in %{} is refused as a bad
// constant rather than read as negative. k_min divided by -1 is refused because its quotient does
// not fit 32 bits.
HW_TEST(reports_the_first_error) {
  const ExpansionCase cases[] = {
      {"%d", {}, "stack is empty"},
      {"abc%c", {}, "stack is empty"},
      {"%{1}%+", {}, "stack is empty"},
      {"%{1}%A", {}, "stack is empty"},
      {"%!", {}, "stack is empty"},
      {"%PA", {}, "stack is empty"},
      {"%?%t", {}, "stack is empty"},
      {"%:5d", {}, "stack is empty"},
      {"%l", {}, "stack is empty"},
      {"%{1}%l", {}, "a non-str was used with %l"},
      {"%p0", {}, "bad param number"},
      {"%pa", {}, "bad param number"},
      {"%p\0"s, {}, "bad param number"},
      {"%{1}%P1", {}, "bad variable name in %P"},
      {"%{1}%P[", {}, "bad variable name in %P"},
      {"%g@", {}, "bad variable name in %g"},
      {"%g{", {}, "bad variable name in %g"},
      {"%'ab", {}, "malformed character constant"},
      {"%'a%", {}, "malformed character constant"},
      {"%{1a}", {}, "bad int constant"},
      {"%{-1}", {}, "bad int constant"},
      {"%{2147483648}%d", {}, "int constant too large"},
      {"%{99999999999999999999999999}", {}, "int constant too large"},
      {"%p1%:5-d", {}, "invalid format specifier"},
      {"%p1%5+d", {}, "invalid format specifier"},
      {"%p1%.2.3d", {}, "invalid format specifier"},
      {"%p1%.5-d", {}, "invalid format specifier"},
      {"%p1%:c", {}, "invalid format specifier"},
      {"%p1%::d", {}, "invalid format specifier"},
      {"%p1%18446744073709551616d", {}, "format width overflow"},
      {"%p1%.18446744073709551616d", {}, "format precision overflow"},
      {"%p1%99999999999999999999d", {}, "format width overflow"},
      {"%p1%:-.99999999999999999999d", {}, "format precision overflow"},
      {"%p1%s", {}, "non-number on stack with %s"},
      {"%p1%:-5s", {}, "non-number on stack with %s"},
      {"%Q", {}, "unrecognized format option Q"},
      {"%,", {}, "unrecognized format option ,"},
      {"%\xe9", {}, "unrecognized format option \xc3\xa9"},
      {"%\0"s, {}, "unrecognized format option \0"s},
      {"%{1}%{0}%/", {}, "division by zero"},
      {"%{1}%{0}%m", {}, "division by zero"},
      {"%p1%p2%/", {k_min, -1}, "division overflow"},
      {"%p1%p2%m", {k_min, -1}, "division overflow"},
      // The first error decides, even with a later one in the string.
      {"%p0%Q", {}, "bad param number"},
  };
  // When an expansion unexpectedly succeeds, text_of shows its output, and HW_ASSERT stops before
  // result.error() is read from a success.
  for (const auto& c : cases) {
    HW_CAPTURE(c.capability);
    const auto result = expand(c.capability, c.parameters);
    HW_ASSERT(!result, text_of(result));
    HW_CHECK_EQ(result.error(), c.expected);
  }
}

HW_TEST(variables_persist_across_expansions) {
  CapabilityVariables variables;
  const std::vector<std::int32_t> parameters{30, 12};
  // %PA stores p1 = 30 and %Pz stores p2 = 12, then %gA%gz%- pops 12 as y and 30 as x, giving 30 -
  // 12 = 18.
  const auto stored = expand_capability("%p1%PA%p2%Pz%gA%gz%-%d", parameters, variables);
  HW_ASSERT(stored);
  HW_CHECK_EQ(*stored, "18");
  // An upper-case name indexes static_variables and a lower-case one indexes dynamic_variables,
  // counting A or a as 0 and Z or z as 25.
  HW_CHECK_EQ(variables.static_variables[0], 30);
  HW_CHECK_EQ(variables.dynamic_variables[25], 12);
  // A later expansion sees them, and unset ones read 0.
  const auto read = expand_capability("%gA%d,%gz%d,%gB%d,%ga%d", {}, variables);
  HW_ASSERT(read);
  HW_CHECK_EQ(*read, "30,12,0,0");
}

HW_TEST(variables_keep_values_stored_before_an_error) {
  CapabilityVariables variables;
  // Stores m = 5 (dynamic 12), M = 7 (static 12) and Z = 9 (static 25). %Q then fails, so the last
  // %Pa never runs and dynamic a stays 0.
  const auto result = expand_capability("%{5}%Pm%{7}%PM%{9}%PZ%Q%{1}%Pa", {}, variables);
  HW_ASSERT(!result);
  HW_CHECK_EQ(result.error(), "unrecognized format option Q");
  HW_CHECK_EQ(variables.dynamic_variables[12], 5);
  HW_CHECK_EQ(variables.static_variables[12], 7);
  HW_CHECK_EQ(variables.static_variables[25], 9);
  HW_CHECK_EQ(variables.dynamic_variables[0], 0);
}

// `count` copies of `fill`, then `tail`: the shape of a padded conversion.
std::string padded(std::size_t count, char fill, std::string_view tail) {
  return std::string(count, fill) + std::string(tail);
}

// The count a width or precision is clamped to: 16 << 20, which is 16777216.
constexpr std::size_t k_bound = k_max_format_count;

// Counts up to the bound are honoured exactly, and the blanks fill the width minus the converted
// text, so width 65536 and one digit give 65535 blanks. With ":+" the sign takes one of the 65536
// precision places, which leaves 65534 zeros. With "#" the octal 0 likewise counts towards 70000.
HW_TEST(honours_large_counts_and_takes_larger_ones_as_the_bound) {
  struct Case {
    std::string capability;
    std::int32_t parameter;
    std::string expected;
  };
  // In the last row, width and precision both become k_bound. The zero-padded digits already fill
  // that width, so no blanks are added, whichever side they would go on.
  const Case cases[] = {
      {"%p1%65535d", 1, padded(65534, ' ', "1")},
      {"%p1%65536d", 1, padded(65535, ' ', "1")},
      {"%p1%:-70000d", 1, "1" + std::string(69999, ' ')},
      {"%p1%#100000o", 8, padded(99997, ' ', "010")},
      {"%p1%1000000x", 255, padded(999998, ' ', "ff")},
      {"%p1%.65535d", 7, padded(65534, '0', "7")},
      {"%p1%:+.65536d", 5, "+" + padded(65534, '0', "5")},
      {"%p1%#.70000o", 8, padded(69998, '0', "10")},
      {"%p1%16777216d", 1, padded(k_bound - 1, ' ', "1")},
      {"%p1%.16777216x", 255, padded(k_bound - 2, '0', "ff")},
      // Past the bound a count is the bound, up to the largest that fits 64 bits.
      {"%p1%16777217d", 1, padded(k_bound - 1, ' ', "1")},
      {"%p1%18446744073709551615d", 1, padded(k_bound - 1, ' ', "1")},
      {"%p1%.16777217d", -1, "-" + padded(k_bound - 1, '0', "1")},
      {"%p1%:-18446744073709551615.18446744073709551615d", 3, padded(k_bound - 1, '0', "3")},
  };
  for (const auto& c : cases) {
    HW_CAPTURE(c.capability);
    const auto result = expand(c.capability, {c.parameter});
    HW_ASSERT(result, error_of(result));
    // Sizes are compared first, so a length mismatch is reported as two numbers before the full
    // comparison.
    HW_CHECK_EQ(result->size(), c.expected.size());
    // Compared in parentheses, as one fact, so that a failure does not print megabytes.
    HW_CHECK((*result == c.expected));
  }
}

HW_TEST(output_stops_growing_at_its_bound_without_an_error) {
  // One clamped conversion of 1: k_bound - 1 blanks and the digit, k_bound bytes in all.
  const std::string wide = padded(k_bound - 1, ' ', "1");
  std::string capability;
  // The loop runs for i = 0, 1 and 2, since 3 * 16 MiB passes 32 MiB. That gives three 16 MiB
  // conversions, 48 MiB asked for against a 32 MiB bound.
  for (std::size_t i = 0; i * k_bound <= k_max_expansion_size; ++i) {
    capability += "%p1%99999999d";
  }
  // Text, %c and %% past the bound are dropped too, but the items still take effect.
  const auto full = expand(capability + "tail%p1%c%%%p1%PA%gA%d", {1});
  HW_ASSERT(full, error_of(full));
  // The first two conversions fill the bound exactly, so the third is dropped whole, as are the
  // tail, %c, %% and the last %d. %PA and %gA still run without an error.
  HW_ASSERT_EQ(full->size(), k_max_expansion_size);
  HW_CHECK((full->substr(0, wide.size()) == wide));
  HW_CHECK((full->substr(k_max_expansion_size - wide.size()) == wide));

  CapabilityVariables variables;
  // Even past the output bound, %PA stores 7 before %Q fails. The error is reported, and the
  // stored value stays.
  const auto failed = expand_capability(capability + "%p1%PA%Q", std::vector{7}, variables);
  HW_ASSERT(!failed);
  HW_CHECK_EQ(failed.error(), "unrecognized format option Q");
  HW_CHECK_EQ(variables.static_variables[0], 7);
}

HW_TEST(stack_has_no_fixed_limit) {
  std::string capability;
  // 10000 pushes followed by 9999 additions leave one value, 10000, so the stack held 10000
  // entries at its deepest.
  for (int i = 0; i < 10000; ++i) {
    capability += "%{1}";
  }
  for (int i = 1; i < 10000; ++i) {
    capability += "%+";
  }
  capability += "%d";
  const auto result = expand(capability, {});
  HW_ASSERT(result, error_of(result));
  HW_CHECK_EQ(*result, "10000");
}

// One direct call of format_number. `expected` holds the output in converts_with_flags and the
// error message in fails.
struct NumberCase {
  std::int32_t number;
  Conversion conversion;
  FormatFlags flags;
  std::string expected;
};

// Under o, x and X a negative number is printed as its 32-bit two's-complement pattern, so -1
// gives ffffffff. The 0x or 0X prefix is left off for 0, even with a precision.
HW_TEST(converts_with_flags) {
  const NumberCase cases[] = {
      {42, Conversion::d, {}, "42"},
      {-42, Conversion::d, {}, "-42"},
      {0, Conversion::d, {}, "0"},
      {0, Conversion::d, {.precision = 0}, "0"},
      {42, Conversion::d, {.precision = 5}, "00042"},
      {-42, Conversion::d, {.precision = 5}, "-00042"},
      {k_min, Conversion::d, {}, "-2147483648"},
      {k_min, Conversion::d, {.precision = 12}, "-002147483648"},
      // The sign counts towards the precision.
      {42, Conversion::d, {.sign = true}, "+42"},
      {0, Conversion::d, {.sign = true}, "+0"},
      {-5, Conversion::d, {.precision = 3, .sign = true}, "-05"},
      {5, Conversion::d, {.precision = 1, .sign = true}, "+5"},
      {k_min, Conversion::d, {.sign = true}, "-2147483648"},
      // The blank only goes before numbers 0 or more, and only without the sign.
      {5, Conversion::d, {.space = true}, " 5"},
      {0, Conversion::d, {.precision = 2, .space = true}, " 00"},
      {-5, Conversion::d, {.space = true}, "-5"},
      {5, Conversion::d, {.sign = true, .space = true}, "+5"},
      {8, Conversion::o, {}, "10"},
      {8, Conversion::o, {.precision = 4}, "0010"},
      {-1, Conversion::o, {}, "37777777777"},
      {k_min, Conversion::o, {}, "20000000000"},
      // The alternate form's leading 0 counts towards the precision.
      {8, Conversion::o, {.alternate = true}, "010"},
      {8, Conversion::o, {.precision = 1, .alternate = true}, "010"},
      {8, Conversion::o, {.precision = 4, .alternate = true}, "0010"},
      {0, Conversion::o, {.alternate = true}, "00"},
      {255, Conversion::x, {}, "ff"},
      {255, Conversion::x, {.precision = 4}, "00ff"},
      {-1, Conversion::x, {}, "ffffffff"},
      {255, Conversion::x, {.precision = 4, .alternate = true}, "0x00ff"},
      {0, Conversion::x, {.precision = 2, .alternate = true}, "00"},
      {255, Conversion::upper_x, {}, "FF"},
      {-1, Conversion::upper_x, {}, "FFFFFFFF"},
      {255, Conversion::upper_x, {.alternate = true}, "0XFF"},
      {0, Conversion::upper_x, {.alternate = true}, "0"},
      // The width pads with blanks, on the left unless `left` is on, and never truncates.
      {42, Conversion::d, {.width = 5}, "   42"},
      {42, Conversion::d, {.width = 5, .left = true}, "42   "},
      {12345, Conversion::d, {.width = 3}, "12345"},
      {-7, Conversion::d, {.width = 5, .precision = 3}, " -007"},
      {255, Conversion::x, {.width = 6, .alternate = true}, "  0xff"},
      {5, Conversion::d, {.width = 4, .left = true, .space = true}, " 5  "},
  };
  for (const auto& c : cases) {
    // The rows have no capability string, so failures are labelled by their expected text.
    HW_CAPTURE(c.expected);
    const auto result = format_number(c.number, c.conversion, c.flags);
    HW_ASSERT(result, error_of(result));
    HW_CHECK_EQ(*result, c.expected);
  }
}

// format_number clamps counts itself, not only when called by the expander. With width k_bound,
// the eight hex digits of -1 leave k_bound - 8 blanks, and UINT64_MAX for both counts gives
// k_bound zero-padded bytes.
HW_TEST(takes_counts_past_the_bound_as_the_bound) {
  const NumberCase cases[] = {
      {1, Conversion::d, {.width = 65535}, padded(65534, ' ', "1")},
      {1, Conversion::o, {.precision = 65536, .alternate = true}, padded(65535, '0', "1")},
      {-1, Conversion::upper_x, {.width = k_bound}, padded(k_bound - 8, ' ', "FFFFFFFF")},
      {1, Conversion::d, {.width = k_bound + 1, .left = true}, "1" + std::string(k_bound - 1, ' ')},
      {1,
       Conversion::x,
       {.width = std::numeric_limits<std::uint64_t>::max(),
        .precision = std::numeric_limits<std::uint64_t>::max()},
       padded(k_bound - 1, '0', "1")},
  };
  for (const auto& c : cases) {
    // Gives the expected size rather than the text, which runs to megabytes.
    HW_INFO("expected size ", c.expected.size());
    const auto result = format_number(c.number, c.conversion, c.flags);
    HW_ASSERT(result, error_of(result));
    HW_CHECK_EQ(result->size(), c.expected.size());
    HW_CHECK((*result == c.expected));
  }
}

// format_number refuses Conversion::s with the expander's message for %s on a number, whatever the
// width, including one past the bound.
HW_TEST(fails) {
  const NumberCase cases[] = {
      {1, Conversion::s, {}, "non-number on stack with %s"},
      {1, Conversion::s, {.width = 1u << 20}, "non-number on stack with %s"},
      {1,
       Conversion::s,
       {.width = std::numeric_limits<std::uint64_t>::max()},
       "non-number on stack with %s"},
  };
  for (const auto& c : cases) {
    HW_CAPTURE(c.expected);
    const auto result = format_number(c.number, c.conversion, c.flags);
    HW_ASSERT(!result, text_of(result));
    HW_CHECK_EQ(result.error(), c.expected);
  }
}

}  // namespace
}  // namespace hwsuite
