#include "terminal/output_sink.h"

namespace hwsuite {

Expected<void, IoError> OutputSink::write_coloured(std::string_view word, std::uint32_t colour,
                                                   bool colour_on) {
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
  auto description = read_terminal_description(environment, home_directory);
  if (!description) {
    return OutputSink::plain(out);
  }
  return OutputSink::terminal(out, std::move(*description));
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
  return !options.no_capture && stdout_is_terminal();
}

}  // namespace hwsuite
