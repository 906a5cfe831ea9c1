/*
 * Writes colour sequences to a StandardOutput by expanding the terminal's own capability strings.
 * set_foreground lowers a bright colour when needed, checks it against the count fixed at
 * construction, expands setaf with the colour as its one parameter and writes the result;
 * reset_attributes writes the first present of sgr0, sgr and op. An expansion failure becomes an
 * InvalidData error before anything is written.
 */
#include "terminal/terminal_writer.h"

#include "terminal/capability_expansion.h"

namespace hwsuite {

std::uint32_t colour_count(const ColourCapabilities& capabilities) {
  // Both strings must be present even though only setaf is used here; an empty but present string
  // still counts.
  if (!capabilities.setaf || !capabilities.setab) {
    return 0;
  }
  return capabilities.colors.value_or(0);
}

Expected<void, IoError> TerminalWriter::write_expanded(std::string_view capability,
                                                       std::span<const std::int32_t> parameters) {
  // Fresh variables for each expansion, so no value carries from one sequence to the next.
  CapabilityVariables variables;
  auto expanded = expand_capability(capability, parameters, variables);
  if (!expanded) {
    return unexpected(IoError::custom(ErrorKind::invalid_data, std::move(expanded.error())));
  }
  return out_->write(*expanded);
}

Expected<bool, IoError> TerminalWriter::set_foreground(std::uint32_t colour) {
  // Traced: colour 10 with a count of 8 becomes 2; with a count of 11 it stays 10. Colour 16 never
  // falls back.
  if (colour >= colour_count_ && colour >= 8 && colour <= 15) {
    colour -= 8;
  }
  // Applied after the fallback: colour 10 with a count of 2 becomes 2 and is still refused, since
  // 2 is not below 2.
  if (colour_count_ <= colour) {
    return false;
  }
  const auto& setaf = capabilities_.setaf;
  if (!setaf) {
    return false;
  }
  // Colours are below colour_count_, a 32-bit count; the expander works in signed 32 bits.
  const std::int32_t parameters[] = {static_cast<std::int32_t>(colour)};
  if (auto written = write_expanded(*setaf, parameters); !written) {
    return unexpected(std::move(written.error()));
  }
  return true;
}

Expected<bool, IoError> TerminalWriter::reset_attributes() {
  // A present string stops the search even when empty. sgr is expanded with no parameters; the
  // tests show its %p1 to %p9 then give 0.
  for (const auto* capability : {&capabilities_.sgr0, &capabilities_.sgr, &capabilities_.op}) {
    if (*capability) {
      if (auto written = write_expanded(**capability, {}); !written) {
        return unexpected(std::move(written.error()));
      }
      return true;
    }
  }
  return false;
}

}  // namespace hwsuite
