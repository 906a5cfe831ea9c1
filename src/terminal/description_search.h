#pragma once
// Finding the description file of the terminal named by TERM, and reading it.

#include <optional>
#include <string>
#include <string_view>

#include "base/environment.h"
#include "base/expected.h"
#include "base/system.h"
#include "terminal/terminal_description.h"

namespace hwsuite {

// The system's user database: the home directory of getuid(), when it has a non-empty one.
std::optional<std::string> user_database_home_directory();

// The description file for the terminal `name`: the first candidate that exists, trying in
// each existing directory of the search list (TERMINFO; then TERMINFO_DIRS, or the home
// directory's .terminfo and the built-in directories) dir/first-character/name, then
// dir/hex-code-point/name. `home_directory` is asked only when the list needs the home
// directory and HOME is absent or empty. Nothing when `name` is empty or not valid UTF-8,
// or when no candidate exists.
std::optional<std::string> find_description_file(std::string_view name,
                                                 const Environment& environment,
                                                 const HomeDirectoryLookup& home_directory);

// The description of the terminal named by TERM, found and parsed; under MSYSCON=mintty.exe
// any failure after TERM was read gives mintty_description() instead.
Expected<TerminalDescription, DescriptionError> read_terminal_description(
    const Environment& environment, const HomeDirectoryLookup& home_directory);

}  // namespace hwsuite
