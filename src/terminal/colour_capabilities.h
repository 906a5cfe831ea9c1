#pragma once
// ColourCapabilities: the part of a terminal description that colouring a word uses, and
// reading it for the terminal named by the environment.

#include <cstdint>
#include <optional>
#include <string>

#include "base/environment.h"
#include "base/expected.h"
#include "terminal/description_search.h"
#include "terminal/terminal_description.h"

namespace hwsuite {

// The colours ("colors"), the sequences that set the foreground and background colour
// ("setaf", "setab"), and the three ways to reset ("sgr0", "sgr", "op"), each when present.
struct ColourCapabilities {
  std::optional<std::uint32_t> colors;
  std::optional<std::string> setaf;
  std::optional<std::string> setab;
  std::optional<std::string> sgr0;
  std::optional<std::string> sgr;
  std::optional<std::string> op;

  bool operator==(const ColourCapabilities&) const = default;
};

// The colour capabilities of `description`.
ColourCapabilities colour_capabilities(const TerminalDescription& description);

// The colour capabilities of the terminal named by TERM, from the description file that
// find_description_file finds, read by parse_colour_capabilities; the failures, and the
// mintty fallback, are those of read_terminal_description.
Expected<ColourCapabilities, DescriptionError> read_colour_capabilities(
    const Environment& environment, const HomeDirectoryLookup& home_directory);

}  // namespace hwsuite
