#include "terminal/output_sink.h"

namespace hwsuite {

Expected<void, IoError> OutputSink::write_coloured(std::string_view word, std::uint32_t colour,
                                                   bool colour_on) {
  static_cast<void>(colour);
  static_cast<void>(colour_on);
  if (auto written = write(word); !written) {
    return written;
  }
  return flush();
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
