#pragma once
// TerminalWriter: standard output together with the terminal's colour capabilities, so that a
// foreground colour can be set and the attributes reset with the terminal's own sequences.

#include <cstdint>
#include <span>
#include <string_view>

#include "base/expected.h"
#include "base/io_error.h"
#include "terminal/colour_capabilities.h"
#include "terminal/standard_output.h"
#include "terminal/terminal_description.h"

namespace hwsuite {

// The number of colours a terminal supports for setting a foreground colour: "colors" (0 when
// absent) when it has both "setaf" and "setab", else 0.
std::uint32_t colour_count(const ColourCapabilities& capabilities);

class TerminalWriter {
 public:
  TerminalWriter(ColourCapabilities capabilities, StandardOutput& out)
      : capabilities_(std::move(capabilities)),
        out_(&out),
        colour_count_(hwsuite::colour_count(capabilities_)) {}
  TerminalWriter(const TerminalDescription& description, StandardOutput& out)
      : TerminalWriter(colour_capabilities(description), out) {}

  // `bytes` passed to standard output unchanged.
  Expected<void, IoError> write(std::string_view bytes) { return out_->write(bytes); }
  Expected<void, IoError> flush() { return out_->flush(); }

  // Writes "setaf" expanded for `colour` (a bright colour the terminal lacks falls back to
  // its normal form). False when the terminal cannot show the colour and nothing was
  // written. An expansion failure is an InvalidData error carrying the expander's message.
  // Nothing is flushed.
  Expected<bool, IoError> set_foreground(std::uint32_t colour);

  // Writes the first of "sgr0", "sgr" (all nine parameters 0) and "op" that the description
  // has, expanded; false when it has none. Nothing is flushed.
  Expected<bool, IoError> reset_attributes();

  std::uint32_t colour_count() const { return colour_count_; }

 private:
  // Expands `capability` with `parameters` and writes the result.
  Expected<void, IoError> write_expanded(std::string_view capability,
                                         std::span<const std::int32_t> parameters);

  ColourCapabilities capabilities_;
  StandardOutput* out_;
  std::uint32_t colour_count_;
};

}  // namespace hwsuite
