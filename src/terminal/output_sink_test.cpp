#include "terminal/output_sink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "support/captured_output.h"
#include "terminal/fallback_description.h"

namespace hwsuite {
namespace {

TerminalDescription description_with(
    std::initializer_list<std::pair<const char*, const char*>> strings,
    std::optional<std::uint32_t> colors) {
  TerminalDescription description;
  description.names.emplace_back("test");
  for (const auto& [name, value] : strings) {
    EXPECT_TRUE(description.set_string(name, value)) << name;
  }
  if (colors) {
    description.set_number("colors", *colors);
  }
  return description;
}

std::optional<std::string> no_home() { return std::nullopt; }

TEST(WriteColoured, WritesTheWordAndFlushesInEveryForm) {
  struct Case {
    const char* what;
    std::optional<TerminalDescription> terminal;  // nothing for the plain sink
    bool colour_on;
    std::string expected;
  };
  const Case cases[] = {
      {"mintty, switch on", mintty_description(), true, "\x1b[32mok\x1b[0m"},
      {"mintty, switch off", mintty_description(), false, "ok"},
      {"plain, switch on", std::nullopt, true, "ok"},
      {"plain, switch off", std::nullopt, false, "ok"},
      // No setab: the colour count is 0, so no colour is set, but the reset still follows.
      {"setaf without setab", description_with({{"setaf", "\x1b[3%p1%dm"}, {"sgr0", "<reset>"}}, 8),
       true, "ok<reset>"},
      {"no reset capability", description_with({{"setaf", "<%p1%d>"}, {"setab", "x"}}, 8), true,
       "<2>ok"},
      {"nothing the terminal can use", description_with({}, std::nullopt), true, "ok"},
      // With the switch off nothing is expanded, so an unexpandable setaf does no harm.
      {"unexpandable setaf, switch off",
       description_with({{"setaf", "%p1%Q"}, {"setab", "x"}, {"sgr0", "%Q"}}, 8), false, "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CapturedOutput output;
    OutputSink sink =
        c.terminal ? OutputSink::terminal(output.out, *c.terminal) : OutputSink::plain(output.out);
    EXPECT_EQ(sink.is_terminal(), c.terminal.has_value());
    ASSERT_TRUE(sink.write("test result: "));
    ASSERT_TRUE(sink.write_coloured("ok", 2, c.colour_on));
    // One flush hands over the text before the word together with the coloured word.
    EXPECT_EQ(output.requests, std::vector<std::string>{"test result: " + c.expected});
    EXPECT_EQ(output.out.buffered(), "");
  }
}

TEST(WriteColoured, ExpansionErrorsEndTheWord) {
  struct Case {
    const char* what;
    TerminalDescription terminal;
    std::string_view left_buffered;
  };
  const Case cases[] = {
      {"setaf", description_with({{"setaf", "%p1%Q"}, {"setab", "x"}, {"sgr0", "R"}}, 8), ""},
      // The colour and the word are already written when the reset fails.
      {"sgr0", description_with({{"setaf", "<%p1%d>"}, {"setab", "x"}, {"sgr0", "%Q"}}, 8),
       "<2>ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CapturedOutput output;
    OutputSink sink = OutputSink::terminal(output.out, c.terminal);
    const auto written = sink.write_coloured("ok", 2, true);
    ASSERT_FALSE(written);
    EXPECT_EQ(describe_io_error(written.error()),
              "Custom { kind: InvalidData, error: \"unrecognized format option Q\" }");
    EXPECT_TRUE(output.requests.empty());
    EXPECT_EQ(output.out.buffered(), c.left_buffered);
  }
}

TEST(WriteColoured, ReturnsTheFlushError) {
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "plain");
    CapturedOutput output;
    output.fail_from = 0;
    output.fail_with = EPIPE;
    OutputSink sink = terminal ? OutputSink::terminal(output.out, mintty_description())
                               : OutputSink::plain(output.out);
    const auto written = sink.write_coloured("ok", 2, true);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), IoError::from_errno(EPIPE));
    EXPECT_EQ(output.requests, std::vector<std::string>{"(failed)"});
  }
}

TEST(OpenOutputSink, TerminalOnlyWhenADescriptionIsRead) {
  struct Case {
    const char* what;
    Environment environment;
    bool terminal;
  };
  const Case cases[] = {
      {"no TERM", Environment{{"TERMINFO_DIRS", "/nonexistent"}}, false},
      {"no TERM under mintty", Environment{{"MSYSCON", "mintty.exe"}}, false},
      {"TERM not found", Environment{{"TERM", "nope"}, {"TERMINFO_DIRS", "/nonexistent"}}, false},
      {"TERM not found under mintty",
       Environment{{"TERM", "nope"}, {"TERMINFO_DIRS", "/nonexistent"}, {"MSYSCON", "mintty.exe"}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CapturedOutput output;
    OutputSink sink = open_output_sink(c.environment, no_home, output.out);
    // Opening writes nothing, neither to the operating system nor into the buffer.
    EXPECT_TRUE(output.requests.empty());
    EXPECT_EQ(output.out.buffered(), "");
    ASSERT_TRUE(sink.write_coloured("ok", 2, true));
    EXPECT_EQ(sink.is_terminal(), c.terminal);
    EXPECT_EQ(output.requests, std::vector<std::string>{c.terminal ? "\x1b[32mok\x1b[0m" : "ok"});
  }
}

TEST(OpenOutputSink, ReadsTheDescriptionOnlyForAColouredWord) {
  // TERM names no file, so the search ends at the home directory's lookup, which counts.
  const Environment environment{{"TERM", "nope"}, {"MSYSCON", "mintty.exe"}};
  int lookups = 0;
  const HomeDirectoryLookup home = [&lookups] {
    ++lookups;
    return std::optional<std::string>();
  };
  CapturedOutput output;
  OutputSink sink = open_output_sink(environment, home, output.out);
  ASSERT_TRUE(sink.write("running\n"));
  ASSERT_TRUE(sink.write_coloured("ok", 2, false));
  EXPECT_EQ(lookups, 0);
  ASSERT_TRUE(sink.write_coloured("ok", 2, true));
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(output.all(), "running\nok\x1b[32mok\x1b[0m");
}

TEST(OutputSink, AsksForTheDescriptionOnceWhenAWordIsFirstColoured) {
  struct Case {
    const char* what;
    bool readable;
    std::vector<bool> switches;  // one coloured word each
    int expected_reads;
    std::string expected;
  };
  const Case cases[] = {
      {"switch off", true, {false, false}, 0, "okok"},
      {"switch on", true, {true, true}, 1, "\x1b[32mok\x1b[0m\x1b[32mok\x1b[0m"},
      {"off, then on", true, {false, true, false}, 1, "ok\x1b[32mok\x1b[0mok"},
      // A description that cannot be read is not asked for again.
      {"unreadable", false, {true, true}, 1, "okok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CapturedOutput output;
    int reads = 0;
    OutputSink sink = OutputSink::reading_on_first_colour(
        output.out, [&]() -> Expected<ColourCapabilities, DescriptionError> {
          ++reads;
          if (!c.readable) {
            return unexpected(DescriptionError::not_found);
          }
          return colour_capabilities(mintty_description());
        });
    ASSERT_TRUE(sink.write("a line\n"));
    ASSERT_TRUE(sink.flush());
    EXPECT_EQ(reads, 0) << "plain writes never need the description";
    for (const bool colour_on : c.switches) {
      ASSERT_TRUE(sink.write_coloured("ok", 2, colour_on));
    }
    EXPECT_EQ(reads, c.expected_reads);
    EXPECT_EQ(output.all(), "a line\n" + c.expected);
  }
}

TEST(ColourEnabled, FollowsTheModeCaptureAndTerminal) {
  struct Case {
    ColourMode mode;
    bool no_capture;
    bool terminal;
    bool expected;
  };
  const Case cases[] = {
      {ColourMode::always, false, false, true}, {ColourMode::always, true, false, true},
      {ColourMode::always, true, true, true},   {ColourMode::never, false, true, false},
      {ColourMode::never, true, true, false},   {ColourMode::auto_, false, true, true},
      {ColourMode::auto_, false, false, false}, {ColourMode::auto_, true, true, false},
      {ColourMode::auto_, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << ", no_capture "
                                    << c.no_capture << ", terminal " << c.terminal);
    RunOptions options;
    options.colour = c.mode;
    options.no_capture = c.no_capture;
    int asked = 0;
    EXPECT_EQ(colour_enabled(options,
                             [&] {
                               ++asked;
                               return c.terminal;
                             }),
              c.expected);
    if (c.mode != ColourMode::auto_) {
      EXPECT_EQ(asked, 0) << "the terminal question is only for auto";
    } else {
      EXPECT_LE(asked, 1) << "the terminal question is asked at most once";
    }
    if (c.mode == ColourMode::auto_ && !c.no_capture) {
      EXPECT_EQ(asked, 1);
    }
  }
}

}  // namespace
}  // namespace hwsuite
