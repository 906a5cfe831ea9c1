#pragma once
// OutputSink: where a report writer writes. Plain standard output, or a terminal that can
// colour a word; the terminal's description is read only when a word is first coloured.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "base/environment.h"
#include "base/expected.h"
#include "base/io_error.h"
#include "cli/run_options.h"
#include "terminal/colour_capabilities.h"
#include "terminal/description_search.h"
#include "terminal/standard_output.h"
#include "terminal/terminal_writer.h"

namespace hwsuite {

// Reads the colour capabilities of the user's terminal.
using DescriptionReader = std::function<Expected<ColourCapabilities, DescriptionError>()>;

class OutputSink {
 public:
  // Plain standard output.
  static OutputSink plain(StandardOutput& out) { return OutputSink(out, nullptr, nullptr); }
  // Standard output through a terminal writer.
  static OutputSink terminal(StandardOutput& out, const TerminalDescription& description) {
    return OutputSink(out, std::make_unique<TerminalWriter>(description, out), nullptr);
  }
  // Standard output, through a terminal writer over what `read_description` gives when a word
  // is first written with the colour switch on, and plain when it gives nothing. No other
  // output depends on the description, so it is read then, at most once, or never.
  static OutputSink reading_on_first_colour(StandardOutput& out,
                                            DescriptionReader read_description) {
    return OutputSink(out, nullptr, std::move(read_description));
  }

  // Whether words are written through a terminal writer; before a sink that reads on first
  // colour has coloured a word, false.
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
  OutputSink(StandardOutput& out, std::unique_ptr<TerminalWriter> terminal,
             DescriptionReader read_description)
      : out_(&out),
        terminal_(std::move(terminal)),
        read_description_(std::move(read_description)) {}

  StandardOutput* out_;
  std::unique_ptr<TerminalWriter> terminal_;
  DescriptionReader read_description_;  // empty once asked
};

// The sink that reads the description of the terminal named by the environment when a word
// is first coloured: a terminal sink from then on when it can be read, else plain. Opening
// never fails, never writes and reads nothing; `environment` and `home_directory` must
// outlive the sink.
OutputSink open_output_sink(const Environment& environment,
                            const HomeDirectoryLookup& home_directory, StandardOutput& out);

// Whether coloured words are written in colour: always, never, or (auto) when output capture
// is on and standard output is a terminal. `stdout_is_terminal` is asked only for auto.
bool colour_enabled(const RunOptions& options, const std::function<bool()>& stdout_is_terminal);

}  // namespace hwsuite
