/*
 * Exercises OutputSink in each of its forms: fixed terminal and plain sinks writing a coloured
 * word, expansion and flush failures, sinks opened from an environment, and sinks that read the
 * description on first colour. It also covers colour_enabled. CapturedOutput's requests hold what
 * each request to the operating system carried, and its buffer holds what still waits.
 */
#include "terminal/output_sink.h"

#include <hwsuite/hwsuite.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "support/captured_output.h"
#include "terminal/fallback_description.h"

namespace hwsuite {
namespace {

HW_SUITE(terminal::output_sink);

// Builds a description named test holding only the given string capabilities. HW_CHECK names any
// capability the setter rejects, and an empty `colors` leaves the colors number unset.
TerminalDescription description_with(
    std::initializer_list<std::pair<const char*, const char*>> strings,
    std::optional<std::uint32_t> colors) {
  TerminalDescription description;
  description.names.emplace_back("test");
  for (const auto& [name, value] : strings) {
    HW_CHECK(description.set_string(name, value), name);
  }
  if (colors) {
    description.set_number("colors", *colors);
  }
  return description;
}

// A home-directory lookup that never finds one.
std::optional<std::string> no_home() { return std::nullopt; }

// The optional description chooses between the terminal and the plain sink, and `expected` is what
// follows "test result: " in the single flushed request.
struct ColouredWordCase {
  const char* name;
  std::optional<TerminalDescription> terminal;  // nothing for the plain sink
  bool colour_on;
  std::string expected;
};

// Every case uses colour 2. Mintty's setaf with %p1%d filled by 2 gives ESC[32m and sgr0 gives
// ESC[0m, so the word becomes ESC[32m ok ESC[0m. A setaf of <%p1%d> gives <2>, and without sgr0
// nothing follows the word.
std::vector<ColouredWordCase> coloured_word_cases() {
  return {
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
}

HW_TEST_EACH(writes_the_word_and_flushes_in_every_form, coloured_word_cases, c) {
  CapturedOutput output;
  OutputSink sink =
      c.terminal ? OutputSink::terminal(output.out, *c.terminal) : OutputSink::plain(output.out);
  HW_CHECK_EQ(sink.is_terminal(), c.terminal.has_value());
  HW_ASSERT(sink.write("test result: "));
  // Neither piece holds a line feed, so both wait in the buffer until write_coloured's final
  // flush.
  HW_ASSERT(sink.write_coloured("ok", 2, c.colour_on));
  // One flush hands over the text before the word together with the coloured word.
  HW_CHECK_EQ(output.requests, std::vector<std::string>{"test result: " + c.expected});
  HW_CHECK_EQ(output.out.buffered(), "");
}

struct ExpansionErrorCase {
  const char* name;  // the capability that cannot be expanded
  TerminalDescription terminal;
  std::string_view left_buffered;
};

// %Q is not a format option, so expanding a string that holds it fails with the InvalidData error
// checked below. `left_buffered` is what had reached the buffer before the failing expansion.
std::vector<ExpansionErrorCase> expansion_error_cases() {
  return {
      {"setaf", description_with({{"setaf", "%p1%Q"}, {"setab", "x"}, {"sgr0", "R"}}, 8), ""},
      // The colour and the word are already written when the reset fails.
      {"sgr0", description_with({{"setaf", "<%p1%d>"}, {"setab", "x"}, {"sgr0", "%Q"}}, 8),
       "<2>ok"},
  };
}

HW_TEST_EACH(expansion_errors_end_the_word, expansion_error_cases, c) {
  CapturedOutput output;
  OutputSink sink = OutputSink::terminal(output.out, c.terminal);
  const auto written = sink.write_coloured("ok", 2, true);
  HW_ASSERT(!written);
  HW_CHECK_EQ(describe_io_error(written.error()),
              "Custom { kind: InvalidData, error: \"unrecognized format option Q\" }");
  // The failure returns before write_coloured's flush, so nothing reaches the operating system.
  // With a failing setaf not even the word is buffered.
  HW_CHECK(output.requests.empty());
  HW_CHECK_EQ(output.out.buffered(), c.left_buffered);
}

struct SinkKind {
  const char* name;
  bool terminal;
};

constexpr SinkKind k_sink_kinds[] = {{"plain", false}, {"terminal", true}};

HW_TEST_EACH(returns_the_flush_error, k_sink_kinds, kind) {
  CapturedOutput output;
  // From the first request on, the output fails with EPIPE.
  output.fail_from = 0;
  output.fail_with = EPIPE;
  OutputSink sink = kind.terminal ? OutputSink::terminal(output.out, mintty_description())
                                  : OutputSink::plain(output.out);
  const auto written = sink.write_coloured("ok", 2, true);
  HW_ASSERT(!written);
  HW_CHECK_EQ(written.error(), IoError::from_errno(EPIPE));
  // The failed request is recorded once, and the flush error reaches the caller unchanged as an
  // errno-based IoError.
  HW_CHECK_EQ(output.requests, std::vector<std::string>{"(failed)"});
}

struct OpenCase {
  const char* name;
  Environment environment;
  bool terminal;
};

// Only the last case yields a terminal. Without TERM even mintty stays plain, and a TERM whose
// description is not found gives a terminal only under mintty, with the same bytes as the fallback
// description.
std::vector<OpenCase> open_cases() {
  return {
      {"no TERM", Environment{{"TERMINFO_DIRS", "/nonexistent"}}, false},
      {"no TERM under mintty", Environment{{"MSYSCON", "mintty.exe"}}, false},
      {"TERM not found", Environment{{"TERM", "nope"}, {"TERMINFO_DIRS", "/nonexistent"}}, false},
      {"TERM not found under mintty",
       Environment{{"TERM", "nope"}, {"TERMINFO_DIRS", "/nonexistent"}, {"MSYSCON", "mintty.exe"}},
       true},
  };
}

HW_TEST_EACH(terminal_only_when_a_description_is_read, open_cases, c) {
  CapturedOutput output;
  // Opening reads nothing, so is_terminal can only be judged after the first coloured word below.
  OutputSink sink = open_output_sink(c.environment, no_home, output.out);
  // Opening writes nothing, neither to the operating system nor into the buffer.
  HW_CHECK(output.requests.empty());
  HW_CHECK_EQ(output.out.buffered(), "");
  HW_ASSERT(sink.write_coloured("ok", 2, true));
  HW_CHECK_EQ(sink.is_terminal(), c.terminal);
  HW_CHECK_EQ(output.requests, std::vector<std::string>{c.terminal ? "\x1b[32mok\x1b[0m" : "ok"});
}

HW_TEST(reads_the_description_only_for_a_coloured_word) {
  // TERM names no file, so the search ends at the home directory's lookup, which counts.
  const Environment environment{{"TERM", "nope"}, {"MSYSCON", "mintty.exe"}};
  int lookups = 0;
  const HomeDirectoryLookup home = [&lookups] {
    ++lookups;
    return std::optional<std::string>();
  };
  CapturedOutput output;
  OutputSink sink = open_output_sink(environment, home, output.out);
  HW_ASSERT(sink.write("running\n"));
  // With the switch off the reader is not called, so the lookup count stays 0.
  HW_ASSERT(sink.write_coloured("ok", 2, false));
  HW_CHECK_EQ(lookups, 0);
  // The first coloured word triggers the one search, and the mintty fallback then colours the
  // word.
  HW_ASSERT(sink.write_coloured("ok", 2, true));
  HW_CHECK_EQ(lookups, 1);
  HW_CHECK_EQ(output.all(), "running\nok\x1b[32mok\x1b[0m");
}

struct FirstColourCase {
  const char* name;
  bool readable;
  std::vector<bool> switches;  // one coloured word each
  int expected_reads;
  std::string expected;
};

// "off, then on" shows that the read happens at the first word with colour on. It also shows that
// a later word with the switch off is written bare, even through the terminal.
std::vector<FirstColourCase> first_colour_cases() {
  return {
      {"switch off", true, {false, false}, 0, "okok"},
      {"switch on", true, {true, true}, 1, "\x1b[32mok\x1b[0m\x1b[32mok\x1b[0m"},
      {"off, then on", true, {false, true, false}, 1, "ok\x1b[32mok\x1b[0mok"},
      // A description that cannot be read is not asked for again.
      {"unreadable", false, {true, true}, 1, "okok"},
  };
}

HW_TEST_EACH(asks_for_the_description_once_when_a_word_is_first_coloured, first_colour_cases, c) {
  CapturedOutput output;
  int reads = 0;
  // The reader counts its calls and, when readable, gives the capabilities of the mintty fallback.
  OutputSink sink = OutputSink::reading_on_first_colour(
      output.out, [&]() -> Expected<ColourCapabilities, DescriptionError> {
        ++reads;
        if (!c.readable) {
          return unexpected(DescriptionError::not_found);
        }
        return colour_capabilities(mintty_description());
      });
  HW_ASSERT(sink.write("a line\n"));
  HW_ASSERT(sink.flush());
  HW_CHECK_EQ(reads, 0, "plain writes never need the description");
  for (const bool colour_on : c.switches) {
    HW_ASSERT(sink.write_coloured("ok", 2, colour_on));
  }
  HW_CHECK_EQ(reads, c.expected_reads);
  HW_CHECK_EQ(output.all(), "a line\n" + c.expected);
}

HW_TEST(follows_the_mode_capture_and_terminal) {
  struct Case {
    ColourMode mode;
    bool no_capture;
    bool terminal;
    bool expected;
  };
  // For example, auto with capture on and a terminal gives true. Auto with no_capture set gives
  // false whatever the terminal answer, since the capture test is made first.
  const Case cases[] = {
      {ColourMode::always, false, false, true}, {ColourMode::always, true, false, true},
      {ColourMode::always, true, true, true},   {ColourMode::never, false, true, false},
      {ColourMode::never, true, true, false},   {ColourMode::auto_, false, true, true},
      {ColourMode::auto_, false, false, false}, {ColourMode::auto_, true, true, false},
      {ColourMode::auto_, true, false, false},
  };
  for (const Case& c : cases) {
    HW_INFO("mode ", static_cast<int>(c.mode), ", no_capture ", c.no_capture, ", terminal ",
            c.terminal);
    RunOptions options;
    options.colour = c.mode;
    options.no_capture = c.no_capture;
    int asked = 0;
    HW_CHECK_EQ(colour_enabled(options,
                               [&] {
                                 ++asked;
                                 return c.terminal;
                               }),
                c.expected);
    if (c.mode != ColourMode::auto_) {
      HW_CHECK_EQ(asked, 0, "the terminal question is only for auto");
    } else {
      HW_CHECK_LE(asked, 1, "the terminal question is asked at most once");
    }
    // With capture on, auto has to ask. With no_capture set the answer is settled before asking,
    // which the at-most-once check above allows.
    if (c.mode == ColourMode::auto_ && !c.no_capture) {
      HW_CHECK_EQ(asked, 1);
    }
  }
}

}  // namespace
}  // namespace hwsuite
