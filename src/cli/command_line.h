#pragma once
// parse_command_line: the argument list to help, a refusal, or RunOptions.

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/environment.h"
#include "cli/run_options.h"

namespace hwsuite {

// The usage text, for the caller to write whole to standard output.
struct HelpShown {
  std::string usage;
  bool operator==(const HelpShown&) const = default;
};
struct Refused {
  std::string message;  // one line, without prefix or line feed
  bool operator==(const Refused&) const = default;
};
// The options, and the deprecation warning for "--logfile" that the caller writes to standard
// error (without a line feed) before it acts on them; empty when there is none.
struct Parsed {
  RunOptions options;
  std::string warning;
  bool operator==(const Parsed&) const = default;
};
using ParseOutcome = std::variant<HelpShown, Refused, Parsed>;

// `arguments` are the process arguments, the program name first (may be empty). The
// environment settings are folded into the options as they are derived; a malformed setting
// throws FatalError. Nothing is written: the usage text and the warning come back in the
// outcome.
ParseOutcome parse_command_line(std::span<const std::string_view> arguments,
                                const Environment& environment);

}  // namespace hwsuite
