#include "terminal/colour_capabilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "terminal/compiled_description.h"
#include "terminal/fallback_description.h"

namespace hwsuite {

namespace {

std::optional<std::string> copied(std::optional<std::string_view> value) {
  if (!value) {
    return std::nullopt;
  }
  return std::string(*value);
}

Expected<ColourCapabilities, DescriptionError> read_named(
    std::string_view name, const Environment& environment,
    const HomeDirectoryLookup& home_directory) {
  const auto path = find_description_file(name, environment, home_directory);
  if (!path) {
    return unexpected(DescriptionError::not_found);
  }
  // Non-blocking, and refused unless regular, so that a FIFO or a device cannot hang us.
  const int descriptor = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) {
    return unexpected(DescriptionError::io_failure);
  }
  std::optional<ColourCapabilities> capabilities;
  struct stat status {};
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
    DescriptorSource source(descriptor);
    capabilities = parse_colour_capabilities(source);
  }
  ::close(descriptor);
  if (!capabilities) {
    return unexpected(DescriptionError::malformed);
  }
  return std::move(*capabilities);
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
  const auto name = environment.text("TERM");
  if (!name) {
    return unexpected(DescriptionError::no_terminal_name);
  }
  auto capabilities = read_named(*name, environment, home_directory);
  if (!capabilities && environment.text("MSYSCON") == "mintty.exe") {
    return colour_capabilities(mintty_description());
  }
  return capabilities;
}

}  // namespace hwsuite
