#pragma once
// OutputSink: where a report writer writes. Plain standard output, or a terminal that can
// colour a word.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "base/environment.h"
#include "base/expected.h"
#include "base/io_error.h"
#include "cli/run_options.h"
#include "terminal/description_search.h"
#include "terminal/standard_output.h"
#include "terminal/terminal_writer.h"

namespace hwsuite {

class OutputSink {
 public:
  // Plain standard output.
  static OutputSink plain(StandardOutput& out) { return OutputSink(out, nullptr); }
  // Standard output through a terminal writer.
  static OutputSink terminal(StandardOutput& out, TerminalDescription description) {
    return OutputSink(out, std::make_unique<TerminalWriter>(std::move(description), out));
  }

  bool is_terminal() const { return terminal_ != nullptr; }

  // All of `bytes`, or the output's error. Both forms pass the bytes on unchanged.
  Expected<void, IoError> write(std::string_view bytes) { return out_->write(bytes); }
  Expected<void, IoError> flush() { return out_->flush(); }

  // Writes `word`, then flushes. On a terminal with `colour_on`, the word stands between the
  // sequence that sets `colour` and the one that resets the attributes; a terminal that
  // cannot show the colour gets the word and the reset all the same.
  Expected<void, IoError> write_coloured(std::string_view word, std::uint32_t colour,
                                         bool colour_on);

 private:
  OutputSink(StandardOutput& out, std::unique_ptr<TerminalWriter> terminal)
      : out_(&out), terminal_(std::move(terminal)) {}

  StandardOutput* out_;
  std::unique_ptr<TerminalWriter> terminal_;
};

// A terminal sink when the description of the terminal named by the environment can be
// read, else the plain sink. Never fails and never writes.
OutputSink open_output_sink(const Environment& environment,
                            const HomeDirectoryLookup& home_directory, StandardOutput& out);

// Whether coloured words are written in colour: always, never, or (auto) when output capture
// is on and standard output is a terminal. `stdout_is_terminal` is asked only for auto.
bool colour_enabled(const RunOptions& options, const std::function<bool()>& stdout_is_terminal);

}  // namespace hwsuite
