#pragma once
// Finding the description file of the terminal named by TERM, and reading it.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/environment.h"
#include "base/expected.h"
#include "base/system.h"
#include "terminal/terminal_description.h"

namespace hwsuite {

class ByteSource;

// The password file is read only up to this size (1 MiB); a longer one gives no home
// directory.
inline constexpr std::size_t k_max_password_file_size = std::size_t{1} << 20;

// The home directory of `uid` in the password-file text `contents`: the sixth field of the
// first well-formed line whose third field is `uid`, when that field is not empty. A
// well-formed line has exactly seven fields separated by ":", a non-empty name, a user id and
// a group id in decimal digits that fit their types, and no NUL byte. Every other line is
// passed over: empty lines, comments ("#") and the compatibility entries ("+", "-") of other
// sources included.
std::optional<std::string> find_home_directory(std::string_view contents, uid_t uid);

// find_home_directory over the file at `path`, which is opened without blocking and read
// only when it is a regular file of at most k_max_password_file_size bytes; any failure
// gives nothing.
std::optional<std::string> read_home_directory(const std::string& path, uid_t uid);

// The home directory of getuid() in /etc/passwd, by read_home_directory. The C library's user
// database is not asked: its name service loads shared modules, which a static program
// cannot run. A user known only to another source (a directory service) has no home
// directory here; HOME names it.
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

// Finds the description file of the terminal named by TERM, opens it (non-blocking, and only
// a regular file) and hands it to `parse`, which reads what it needs and says whether the file
// held a compiled description. Under MSYSCON=mintty.exe any failure after TERM was read calls
// `fallback` instead, for the built-in description. The errors are the same whatever is read.
Expected<void, DescriptionError> read_terminal_with(const Environment& environment,
                                                    const HomeDirectoryLookup& home_directory,
                                                    const std::function<bool(ByteSource&)>& parse,
                                                    const std::function<void()>& fallback);

// The description of the terminal named by TERM, found and parsed; under MSYSCON=mintty.exe
// any failure after TERM was read gives mintty_description() instead.
Expected<TerminalDescription, DescriptionError> read_terminal_description(
    const Environment& environment, const HomeDirectoryLookup& home_directory);

}  // namespace hwsuite
