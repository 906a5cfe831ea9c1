/*
 * Implements the coloured write, the sink that reads lazily, and the choice of whether colour is
 * on. write_coloured asks for the description at the first word written with colour on. It then
 * writes the word, placing the set-colour sequence before it and the reset sequence after it when
 * coloured, and finishes with a flush. Any error from those steps returns at once.
 */
#include "terminal/output_sink.h"

#include <utility>

namespace hwsuite {

Expected<void, IoError> OutputSink::write_coloured(std::string_view word, std::uint32_t colour,
                                                   bool colour_on) {
  if (colour_on && read_description_) {
    // std::exchange empties the reader before calling it. The description is therefore asked for
    // at most once, even when reading fails and the sink stays plain.
    auto capabilities = std::exchange(read_description_, nullptr)();
    if (capabilities) {
      terminal_ = std::make_unique<TerminalWriter>(std::move(*capabilities), *out_);
    }
  }
  const bool coloured = terminal_ != nullptr && colour_on;
  if (coloured) {
    if (auto set = terminal_->set_foreground(colour); !set) {
      return unexpected(std::move(set.error()));
    }
  }
  if (auto written = write(word); !written) {
    return written;
  }
  if (coloured) {
    if (auto reset = terminal_->reset_attributes(); !reset) {
      return unexpected(std::move(reset.error()));
    }
  }
  return flush();
}

OutputSink open_output_sink(const Environment& environment,
                            const HomeDirectoryLookup& home_directory, StandardOutput& out) {
  return OutputSink::reading_on_first_colour(out, [&environment, &home_directory] {
    return read_colour_capabilities(environment, home_directory);
  });
}

bool colour_enabled(const RunOptions& options, const std::function<bool()>& stdout_is_terminal) {
  switch (options.colour) {
    case ColourMode::always:
      return true;
    case ColourMode::never:
      return false;
    case ColourMode::auto_:
      break;
  }
  // Auto colours only when capture is on and stdout is a terminal. Because of the &&, the terminal
  // question is never put when no_capture is set.
  return !options.no_capture && stdout_is_terminal();
}

}  // namespace hwsuite
