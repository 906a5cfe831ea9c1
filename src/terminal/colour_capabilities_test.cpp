#include "terminal/colour_capabilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/description_bytes.h"
#include "support/temporary_directory.h"
#include "terminal/fallback_description.h"

namespace hwsuite {
namespace {

using namespace std::string_literals;

std::optional<std::string> no_home() { return std::nullopt; }

TEST(ColourCapabilities, OfADescription) {
  TerminalDescription description;
  description.set_number("colors", 8);
  description.set_number("cols", 80);
  description.set_string("setaf", "<af>");
  description.set_string("sgr0", "");
  description.set_string("bell", "\x07");
  const ColourCapabilities expected{8, "<af>", std::nullopt, "", std::nullopt, std::nullopt};
  EXPECT_TRUE(colour_capabilities(description) == expected);
}

// The terminal writer reads the colour capabilities where the full description would have
// been read: the same file, the same failures, the same fallback.
TEST(ReadColourCapabilities, FindsAndFailsAsTheWholeDescriptionDoes) {
  TemporaryDirectory dir;
  std::vector<std::uint16_t> offsets(361, 0xFFFF);
  offsets[39] = 0;        // sgr0
  offsets[359] = 4;       // setaf
  offsets[360] = 0xFFFE;  // setab, empty
  write_file(dir / "good/c/coloured", DescriptionBytes()
                                          .numbers({80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16})
                                          .offsets(offsets)
                                          .table("<0>\0<%p1%d>\0"s)
                                          .bytes());
  write_file(dir / "good/b/broken", "not a description");
  std::filesystem::create_directories(dir / "good/f");
  ASSERT_EQ(::mkfifo((dir / "good/f/fifo").c_str(), 0600), 0);
  const std::string good = dir / "good";

  const struct {
    const char* what;
    Environment environment;
  } cases[] = {
      {"found", Environment{{"TERM", "coloured"}, {"TERMINFO", good}}},
      {"found through TERMINFO_DIRS", Environment{{"TERM", "coloured"}, {"TERMINFO_DIRS", good}}},
      {"no TERM", Environment{{"TERMINFO", good}}},
      {"TERM not UTF-8", Environment{{"TERM", "\xff"}, {"TERMINFO", good}}},
      {"not found", Environment{{"TERM", "nonesuch"}, {"TERMINFO_DIRS", good}}},
      {"malformed", Environment{{"TERM", "broken"}, {"TERMINFO_DIRS", good}}},
      {"not a regular file", Environment{{"TERM", "fifo"}, {"TERMINFO_DIRS", good}}},
      {"not found under mintty",
       Environment{{"TERM", "nonesuch"}, {"TERMINFO_DIRS", good}, {"MSYSCON", "mintty.exe"}}},
      {"malformed under mintty",
       Environment{{"TERM", "broken"}, {"TERMINFO_DIRS", good}, {"MSYSCON", "mintty.exe"}}},
      {"no TERM under mintty", Environment{{"TERMINFO_DIRS", good}, {"MSYSCON", "mintty.exe"}}},
      {"found under mintty",
       Environment{{"TERM", "coloured"}, {"TERMINFO_DIRS", good}, {"MSYSCON", "mintty.exe"}}},
      {"the system's xterm-256color", Environment{{"TERM", "xterm-256color"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto whole = read_terminal_description(c.environment, no_home);
    const auto colours = read_colour_capabilities(c.environment, no_home);
    ASSERT_EQ(colours.has_value(), whole.has_value());
    if (whole) {
      EXPECT_TRUE(*colours == colour_capabilities(*whole));
    } else {
      EXPECT_EQ(colours.error(), whole.error());
    }
  }

  const auto found =
      read_colour_capabilities(Environment{{"TERM", "coloured"}, {"TERMINFO", good}}, no_home);
  ASSERT_TRUE(found);
  EXPECT_TRUE(*found == (ColourCapabilities{16, "<%p1%d>", "", "<0>", std::nullopt, std::nullopt}));
  const auto fallback = read_colour_capabilities(
      Environment{{"TERM", "nonesuch"}, {"TERMINFO_DIRS", good}, {"MSYSCON", "mintty.exe"}},
      no_home);
  ASSERT_TRUE(fallback);
  EXPECT_TRUE(*fallback == colour_capabilities(mintty_description()));
}

}  // namespace
}  // namespace hwsuite
