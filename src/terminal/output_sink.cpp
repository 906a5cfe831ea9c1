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

}  // namespace hwsuite
