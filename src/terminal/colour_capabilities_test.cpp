/*
 * Checks that the colour capabilities taken from a parsed description ignore every other
 * capability. Also checks that reading them for the terminal named by the environment gives the
 * same outcome as reading the whole description: the same file found, the same error on failure,
 * and the same mintty fallback.
 */
#include "terminal/colour_capabilities.h"

#include <hwsuite/hwsuite.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/description_bytes.h"
#include "support/temporary_directory.h"
#include "terminal/fallback_description.h"

namespace hwsuite {
namespace {

HW_SUITE(terminal::colour_capabilities);

using namespace std::string_literals;

// A home directory lookup that finds none, so no directory under a home is searched.
std::optional<std::string> no_home() { return std::nullopt; }

HW_TEST(of_a_description) {
  TerminalDescription description;
  description.set_number("colors", 8);
  description.set_number("cols", 80);
  description.set_string("setaf", "<af>");
  description.set_string("sgr0", "");
  description.set_string("bell", "\x07");
  // cols and bell are set but are not colour capabilities, so they do not show up; the empty sgr0
  // stays present as "", distinct from the absent setab.
  const ColourCapabilities expected{8, "<af>", std::nullopt, "", std::nullopt, std::nullopt};
  HW_CHECK(colour_capabilities(description) == expected);
}

// The terminal writer reads the colour capabilities where the full description would have
// been read: the same file, the same failures, the same fallback.
HW_TEST(finds_and_fails_as_the_whole_description_does) {
  TemporaryDirectory dir;
  // 361 offsets reach setab at index 360, and every slot not set below is absent.
  std::vector<std::uint16_t> offsets(361, 0xFFFF);
  offsets[39] = 0;        // sgr0
  offsets[359] = 4;       // setaf
  offsets[360] = 0xFFFE;  // setab, empty
  // In the table "<0>\0<%p1%d>\0", sgr0 at offset 0 reads "<0>" and setaf at offset 4 reads
  // "<%p1%d>"; the fourteenth number, index 13, gives colors the value 16.
  write_file(dir / "good/c/coloured", DescriptionBytes()
                                          .numbers({80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16})
                                          .offsets(offsets)
                                          .table("<0>\0<%p1%d>\0"s)
                                          .bytes());
  // A file that is not a description and a FIFO give the malformed and not-a-regular-file cases.
  write_file(dir / "good/b/broken", "not a description");
  std::filesystem::create_directories(dir / "good/f");
  HW_ASSERT_EQ(::mkfifo((dir / "good/f/fifo").c_str(), 0600), 0);
  const std::string good = dir / "good";

  // The environments name the temporary directory, so the cases are made here, in a loop.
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
    HW_INFO(c.what);
    // Only agreement is checked here, so whatever the whole reader gives is accepted, including
    // for the system's xterm-256color whether or not this machine has it.
    const auto whole = read_terminal_description(c.environment, no_home);
    const auto colours = read_colour_capabilities(c.environment, no_home);
    HW_ASSERT_EQ(colours.has_value(), whole.has_value());
    if (whole) {
      HW_CHECK(*colours == colour_capabilities(*whole));
    } else {
      HW_CHECK_EQ(colours.error(), whole.error());
    }
  }

  const auto found =
      read_colour_capabilities(Environment{{"TERM", "coloured"}, {"TERMINFO", good}}, no_home);
  HW_ASSERT(found);
  // Beyond agreement, the values themselves are pinned: setab's offset 0xFFFE makes it present and
  // empty, while sgr and op have no offsets and stay absent.
  HW_CHECK(*found == (ColourCapabilities{16, "<%p1%d>", "", "<0>", std::nullopt, std::nullopt}));
  const auto fallback = read_colour_capabilities(
      Environment{{"TERM", "nonesuch"}, {"TERMINFO_DIRS", good}, {"MSYSCON", "mintty.exe"}},
      no_home);
  HW_ASSERT(fallback);
  HW_CHECK(*fallback == colour_capabilities(mintty_description()));
}

}  // namespace
}  // namespace hwsuite
