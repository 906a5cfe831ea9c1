/*
 * Builds ColourCapabilities in two ways. One copies the colours number and five strings out of an
 * already parsed TerminalDescription. The other reads them straight from the terminal's compiled
 * file through read_terminal_with, which is handed one callback that parses a source and another
 * that supplies the mintty fallback.
 */
#include "terminal/colour_capabilities.h"

#include <string_view>

#include "terminal/compiled_description.h"
#include "terminal/fallback_description.h"

namespace hwsuite {

namespace {

// Turns a borrowed view into an owned string, so the result outlives the description it came from;
// an absent value stays absent.
std::optional<std::string> copied(std::optional<std::string_view> value) {
  if (!value) {
    return std::nullopt;
  }
  return std::string(*value);
}

}  // namespace

ColourCapabilities colour_capabilities(const TerminalDescription& description) {
  return ColourCapabilities{
      .colors = description.number("colors"),
      .setaf = copied(description.string("setaf")),
      .setab = copied(description.string("setab")),
      .sgr0 = copied(description.string("sgr0")),
      .sgr = copied(description.string("sgr")),
      .op = copied(description.string("op")),
  };
}

Expected<ColourCapabilities, DescriptionError> read_colour_capabilities(
    const Environment& environment, const HomeDirectoryLookup& home_directory) {
  std::optional<ColourCapabilities> capabilities;
  // capabilities is set by whichever callback runs. The parse callback returns whether the bytes
  // were accepted, and the other fills it from the mintty description.
  const auto read = read_terminal_with(
      environment, home_directory,
      [&](ByteSource& source) {
        capabilities = parse_colour_capabilities(source);
        return capabilities.has_value();
      },
      [&] { capabilities = colour_capabilities(mintty_description()); });
  if (!read) {
    return unexpected(read.error());
  }
  // Moving out relies on a successful read having run one of the callbacks, which set
  // capabilities.
  return std::move(*capabilities);
}

}  // namespace hwsuite
