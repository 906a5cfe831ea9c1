#pragma once
// parse_command_line: the argument list to help, a refusal, or RunOptions.

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "cli/run_options.h"
#include "entry/environment.h"

namespace hwsuite {

// What the parse writes besides its outcome. The usage text must be written whole or the
// implementation throws FatalError; the warning is written on a best-effort basis.
class CommandLineOutput {
 public:
  virtual ~CommandLineOutput() = default;
  virtual void show_usage(std::string_view text) = 0;
  virtual void warn(std::string_view text) = 0;
};

struct HelpShown {
  bool operator==(const HelpShown&) const = default;
};
struct Refused {
  std::string message;  // one line, without prefix or line feed
  bool operator==(const Refused&) const = default;
};
struct Parsed {
  RunOptions options;
  bool operator==(const Parsed&) const = default;
};
using ParseOutcome = std::variant<HelpShown, Refused, Parsed>;

// `arguments` are the process arguments, the program name first (may be empty). The
// environment settings are folded into the options as they are derived; a malformed setting
// throws FatalError.
ParseOutcome parse_command_line(std::span<const std::string_view> arguments,
                                const Environment& environment, CommandLineOutput& output);

}  // namespace hwsuite
