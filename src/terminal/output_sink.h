#pragma once
// OutputSink: where a report writer writes. Plain standard output, or a terminal that can
// colour a word.

#include <cstdint>
#include <string_view>

#include "entry/expected.h"
#include "entry/io_error.h"
#include "terminal/standard_output.h"

namespace hwsuite {

class OutputSink {
 public:
  // Plain standard output.
  static OutputSink plain(StandardOutput& out) { return OutputSink(out); }

  // All of `bytes`, or the output's error.
  Expected<void, IoError> write(std::string_view bytes) { return out_->write(bytes); }
  Expected<void, IoError> flush() { return out_->flush(); }

  // Writes `word`, in `colour` when the sink is a terminal and `colour_on`, then flushes.
  Expected<void, IoError> write_coloured(std::string_view word, std::uint32_t colour,
                                         bool colour_on);

 private:
  explicit OutputSink(StandardOutput& out) : out_(&out) {}

  StandardOutput* out_;
};

}  // namespace hwsuite
