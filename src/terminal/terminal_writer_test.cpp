/*
 * Tests TerminalWriter over a CapturedOutput, building descriptions by name and checking both the
 * answer of set_foreground or reset_attributes and the bytes left in the StandardOutput buffer,
 * since neither call flushes. The cases cover the colour count rule, the bright-colour fallback,
 * real setaf strings with conditionals, expansion errors, the choice among the reset capabilities,
 * and passing standard output's bytes and errors through.
 */
#include "terminal/terminal_writer.h"

#include <hwsuite/hwsuite.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "support/captured_output.h"

namespace hwsuite {
namespace {

HW_SUITE(terminal::terminal_writer);

// A description with the given colour capabilities; absent ones are left out.
TerminalDescription colour_description(std::optional<std::string_view> setaf,
                                       std::optional<std::string_view> setab,
                                       std::optional<std::uint32_t> colors) {
  TerminalDescription description;
  description.names.emplace_back("test");
  // An absent optional leaves the capability out; a present empty string is still set and counts
  // as present.
  if (setaf) {
    description.set_string("setaf", *setaf);
  }
  if (setab) {
    description.set_string("setab", *setab);
  }
  if (colors) {
    description.set_number("colors", *colors);
  }
  return description;
}

// How describe_io_error shows the InvalidData error produced when the expander rejects %Q.
const std::string k_invalid_q =
    "Custom { kind: InvalidData, error: \"unrecognized format option Q\" }";

struct ColourCountCase {
  const char* name;
  std::optional<std::string_view> setaf;
  std::optional<std::string_view> setab;
  std::optional<std::uint32_t> colors;
  std::uint32_t expected;
};

// A count beyond 16 bits is passed on unchanged, and empty but present strings still give the
// colors count.
constexpr ColourCountCase k_colour_count_cases[] = {
    {"both strings and colors", "A", "B", 8, 8},
    {"a count beyond 16 bits", "A", "B", 16777216, 16777216},
    {"both strings, colors absent", "A", "B", std::nullopt, 0},
    {"setab missing", "A", std::nullopt, 256, 0},
    {"setaf missing", std::nullopt, "B", 256, 0},
    {"both empty but present", "", "", 8, 8},
};

HW_TEST_EACH(needs_both_colour_strings, k_colour_count_cases, c) {
  const TerminalDescription description = colour_description(c.setaf, c.setab, c.colors);
  HW_CHECK_EQ(colour_count(colour_capabilities(description)), c.expected);
  CapturedOutput output;
  // The count is checked through the free function and through the writer built from the
  // description, which must agree.
  HW_CHECK_EQ(TerminalWriter(description, output.out).colour_count(), c.expected);
}

HW_TEST(set_foreground_falls_back_from_bright_colours) {
  struct Case {
    std::uint32_t colour;
    std::optional<std::uint32_t> colors;
    std::string expected;  // "" for nothing written and the answer false
  };
  // setaf "<%p1%d>" prints the parameter in angle brackets and the empty setab is present, so the
  // count is colors. Traced: {10, 4} lowers 10 to 2, below 4, giving "<2>"; {10, 2} lowers to 2,
  // not below 2, so nothing.
  const Case cases[] = {
      // A bright colour the terminal lacks uses its normal form.
      {10, 8, "<2>"},
      {15, 8, "<7>"},
      {8, 8, "<0>"},
      {10, 9, "<2>"},
      {10, 4, "<2>"},
      // ... which may still be beyond the terminal.
      {10, 2, ""},
      {10, 0, ""},
      // A terminal that has the bright colour gets it.
      {10, 11, "<10>"},
      {10, 16, "<10>"},
      {200, 256, "<200>"},
      // Only 8 to 15 fall back.
      {16, 8, ""},
      // A colour is shown only below the count.
      {7, 8, "<7>"},
      {0, 1, "<0>"},
      {2, 3, "<2>"},
      {2, 2, ""},
      {2, 1, ""},
      {2, 0, ""},
      {2, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    HW_INFO("colour ", c.colour, ", colors ", c.colors);
    CapturedOutput output;
    TerminalWriter writer(colour_description("<%p1%d>", "", c.colors), output.out);
    const auto answer = writer.set_foreground(c.colour);
    HW_ASSERT(answer);
    HW_CHECK_EQ(*answer, !c.expected.empty());
    // Nothing is flushed: the sequence waits in the buffer.
    HW_CHECK(output.requests.empty());
    HW_CHECK_EQ(output.out.buffered(), c.expected);
  }
}

HW_TEST(set_foreground_with_real_setaf_strings) {
  struct Case {
    std::string_view setaf;
    std::uint32_t colors;
    std::uint32_t colour;
    std::string_view expected;
  };
  // Traced for colour 10 with the conditional string: 10 is not below 8 but is below 16, so it
  // writes 9 then 10 minus 8, giving "\x1b[92m".
  const Case cases[] = {
      {"\x1b[3%p1%dm", 8, 2, "\x1b[32m"},
      {"\x1b[3%p1%dm", 8, 10, "\x1b[32m"},
      {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 256, 2, "\x1b[32m"},
      {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 256, 10, "\x1b[92m"},
      {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 256, 200,
       "\x1b[38;5;200m"},
      // An expansion that comes out empty is still a sequence written.
      {"%?%p1%{5}%<%t%;", 8, 2, ""},
  };
  for (const Case& c : cases) {
    HW_INFO(c.setaf, " with ", c.colour);
    CapturedOutput output;
    TerminalWriter writer(colour_description(c.setaf, "", c.colors), output.out);
    const auto answer = writer.set_foreground(c.colour);
    HW_ASSERT(answer);
    HW_CHECK(*answer);
    HW_CHECK_EQ(output.out.buffered(), c.expected);
  }
}

HW_TEST(unexpandable_setaf_is_invalid_data) {
  CapturedOutput output;
  // The expander rejects %Q; setab is valid so the colour count is 8 and the colour reaches the
  // expander.
  TerminalWriter writer(colour_description("\x1b[%p1%Q", "\x1b[4%p1%dm", 8), output.out);
  const auto answer = writer.set_foreground(2);
  HW_ASSERT(!answer);
  HW_CHECK_EQ(answer.error(),
              IoError::custom(ErrorKind::invalid_data, "unrecognized format option Q"));
  HW_CHECK_EQ(describe_io_error(answer.error()), k_invalid_q);
  // A failed expansion writes none of its output.
  HW_CHECK_EQ(output.out.buffered(), "");
  HW_CHECK(output.requests.empty());

  // A colour the terminal cannot show never reaches the expander.
  const auto too_high = writer.set_foreground(16);
  HW_ASSERT(too_high);
  HW_CHECK(!*too_high);
}

struct ResetCase {
  const char* name;
  std::optional<std::string_view> sgr0;
  std::optional<std::string_view> sgr;
  std::optional<std::string_view> op;
  bool answer;
  std::string_view expected;
};

// In the second case sgr reads parameters 1, 2, 5 and 9, each 0, giving "<0000>"; op is ignored
// because sgr is present.
constexpr ResetCase k_reset_cases[] = {
    {"all three", "\x1b[0m", "%p1%d%p9%d", "\x1b[39;49m", true, "\x1b[0m"},
    {"sgr with nine zero parameters", std::nullopt, "<%p1%d%p2%d%p5%d%p9%d>", "op", true, "<0000>"},
    {"op alone", std::nullopt, std::nullopt, "\x1b[39;49m", true, "\x1b[39;49m"},
    {"none", std::nullopt, std::nullopt, std::nullopt, false, ""},
    {"empty sgr0 does not fall back", "", "%p1%d%p9%d", "op", true, ""},
    {"empty sgr does not fall back to op", std::nullopt, "", "op", true, ""},
    // Delay markers are not the expander's business: they are copied like any other byte.
    {"delay marker copied through", "\x1b[m\x0f$<2>", std::nullopt, std::nullopt, true,
     "\x1b[m\x0f$<2>"},
};

HW_TEST_EACH(reset_takes_the_first_of_sgr0_sgr_and_op, k_reset_cases, c) {
  TerminalDescription description;
  if (c.sgr0) {
    description.set_string("sgr0", *c.sgr0);
  }
  if (c.sgr) {
    description.set_string("sgr", *c.sgr);
  }
  if (c.op) {
    description.set_string("op", *c.op);
  }
  CapturedOutput output;
  TerminalWriter writer(description, output.out);
  const auto answer = writer.reset_attributes();
  HW_ASSERT(answer);
  HW_CHECK_EQ(*answer, c.answer);
  HW_CHECK(output.requests.empty());
  HW_CHECK_EQ(output.out.buffered(), c.expected);
}

HW_TEST(unexpandable_reset_is_invalid_data) {
  TerminalDescription description;
  description.set_string("sgr0", "\x1b[%Q");
  description.set_string("op", "\x1b[39;49m");
  CapturedOutput output;
  TerminalWriter writer(description, output.out);
  const auto answer = writer.reset_attributes();
  HW_ASSERT(!answer);
  HW_CHECK_EQ(describe_io_error(answer.error()), k_invalid_q);
  HW_CHECK_EQ(output.out.buffered(), "");
}

HW_TEST(passes_bytes_and_errors_of_standard_output) {
  std::vector<std::string> requests;
  StandardOutput out([&requests](std::string_view bytes) {
    requests.emplace_back(bytes);
    // The first request is accepted whole and every later one fails with EIO.
    return requests.size() == 1 ? RawWriteResult{bytes.size(), 0} : RawWriteResult{0, EIO};
  });
  TerminalWriter writer(colour_description("\x1b[3%p1%dm", "\x1b[4%p1%dm", 8), out);
  // "a\n" is sent at once and "b" waits; set_foreground then appends "\x1b[32m" behind it.
  HW_ASSERT(writer.write("a\nb"));
  HW_CHECK_EQ(requests, std::vector<std::string>{"a\n"});
  HW_ASSERT(writer.set_foreground(2));
  const auto flushed = writer.flush();
  HW_ASSERT(!flushed);
  HW_CHECK_EQ(flushed.error(), IoError::from_errno(EIO));
  // The flush hands "b" and the colour sequence over in one request, which gets EIO.
  HW_CHECK_EQ(requests, (std::vector<std::string>{"a\n", "b\x1b[32m"}));
}

}  // namespace
}  // namespace hwsuite
