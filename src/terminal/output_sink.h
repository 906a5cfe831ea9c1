#pragma once
// OutputSink: where a report writer writes. Plain standard output, or a terminal that can
// colour a word.

#include <cstdint>
#include <functional>
#include <string_view>

#include "cli/run_options.h"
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

// Whether coloured words are written in colour: always, never, or (auto) when output capture
// is on and standard output is a terminal. `stdout_is_terminal` is asked only for auto.
bool colour_enabled(const RunOptions& options, const std::function<bool()>& stdout_is_terminal);

}  // namespace hwsuite
