#include "terminal/description_search.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "terminal/compiled_description.h"
#include "terminal/fallback_description.h"

namespace hwsuite {

namespace {

// An empty piece of TERMINFO_DIRS stands for this directory.
constexpr std::string_view k_default_directory = "/usr/share/terminfo";
// Searched after the home directory's .terminfo when TERMINFO_DIRS is absent.
constexpr std::array<std::string_view, 4> k_system_directories = {
    "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/boot/system/data/terminfo"};
// The user database's answer may not grow the lookup buffer beyond this.
constexpr std::size_t k_max_user_entry_size = std::size_t{1} << 20;

// Appends `component` to `path` as the platform joins paths: an absolute component replaces
// the path, and a separator is added only between two non-empty parts that lack one.
void push_component(std::string& path, std::string_view component) {
  if (component.starts_with('/')) {
    path.assign(component);
    return;
  }
  if (!path.empty() && path.back() != '/') {
    path += '/';
  }
  path += component;
}

// Whether a status query that follows symbolic links finds `path`, whatever its kind.
bool exists(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    return false;
  }
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

// The first character of `name` as its UTF-8 bytes, and its code point in lowercase
// hexadecimal; nothing when `name` does not start with a valid UTF-8 character.
std::optional<std::pair<std::string_view, std::string>> first_character(std::string_view name) {
  const std::size_t length = utf8_sequence_length(name);
  if (length == 0) {
    return std::nullopt;
  }
  const std::string_view bytes = name.substr(0, length);
  std::array<char, 8> digits{};
  const auto converted =
      std::to_chars(digits.data(), digits.data() + digits.size(), utf8_code_point(bytes), 16);
  return std::pair{bytes, std::string(digits.data(), converted.ptr)};
}

// The two candidates for one terminal name, tried directory by directory.
class CandidateSearch {
 public:
  CandidateSearch(std::string_view name, std::string_view first, std::string_view hex)
      : name_(name), first_(first), hex_(hex) {}

  // The first candidate that exists in `directory`, when the directory exists.
  std::optional<std::string> in(std::string_view directory) {
    path_.assign(directory);
    if (!exists(path_)) {
      return std::nullopt;
    }
    for (const std::string_view prefix : {first_, hex_}) {
      path_.assign(directory);
      push_component(path_, prefix);
      push_component(path_, name_);
      if (exists(path_)) {
        return path_;
      }
    }
    return std::nullopt;
  }

 private:
  std::string_view name_;
  std::string_view first_;
  std::string_view hex_;
  std::string path_;
};

Expected<TerminalDescription, DescriptionError> read_named(
    std::string_view name, const Environment& environment,
    const HomeDirectoryLookup& home_directory) {
  const auto path = find_description_file(name, environment, home_directory);
  if (!path) {
    return unexpected(DescriptionError::not_found);
  }
  // Non-blocking, and refused unless regular, so that a FIFO or a device cannot hang us.
  const int descriptor = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) {
    return unexpected(DescriptionError::io_failure);
  }
  std::optional<TerminalDescription> description;
  struct stat status {};
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
    DescriptorSource source(descriptor);
    description = parse_compiled_description(source);
  }
  ::close(descriptor);
  if (!description) {
    return unexpected(DescriptionError::malformed);
  }
  return std::move(*description);
}

}  // namespace

std::optional<std::string> user_database_home_directory() {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::size_t size = suggested > 0 ? static_cast<std::size_t>(suggested) : 1024;
  std::vector<char> buffer;
  for (;;) {
    buffer.resize(size);
    passwd entry{};
    passwd* found = nullptr;
    const int code = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (code == ERANGE && size < k_max_user_entry_size) {
      size *= 2;
      continue;
    }
    if (code != 0 || found == nullptr || entry.pw_dir == nullptr || entry.pw_dir[0] == '\0') {
      return std::nullopt;
    }
    return std::string(entry.pw_dir);
  }
}

std::optional<std::string> find_description_file(std::string_view name,
                                                 const Environment& environment,
                                                 const HomeDirectoryLookup& home_directory) {
  if (name.empty()) {
    return std::nullopt;
  }
  const auto first = first_character(name);
  if (!first) {
    return std::nullopt;
  }
  CandidateSearch search(name, first->first, first->second);

  if (const auto terminfo = environment.bytes("TERMINFO")) {
    if (auto found = search.in(*terminfo)) {
      return found;
    }
  }

  // TERMINFO_DIRS, when set, is the whole rest of the list.
  if (const auto directories = environment.text("TERMINFO_DIRS")) {
    std::string_view rest = *directories;
    for (;;) {
      const std::size_t colon = rest.find(':');
      const std::string_view piece = rest.substr(0, colon);
      if (auto found = search.in(piece.empty() ? k_default_directory : piece)) {
        return found;
      }
      if (colon == std::string_view::npos) {
        return std::nullopt;
      }
      rest.remove_prefix(colon + 1);
    }
  }

  // The user database is asked only when HOME gives no directory.
  std::optional<std::string> home;
  if (const auto value = environment.bytes("HOME"); value && !value->empty()) {
    home.emplace(*value);
  } else if (home_directory) {
    home = home_directory();
  }
  if (home && !home->empty()) {
    push_component(*home, ".terminfo");
    if (auto found = search.in(*home)) {
      return found;
    }
  }
  for (const std::string_view directory : k_system_directories) {
    if (auto found = search.in(directory)) {
      return found;
    }
  }
  return std::nullopt;
}

Expected<TerminalDescription, DescriptionError> read_terminal_description(
    const Environment& environment, const HomeDirectoryLookup& home_directory) {
  const auto name = environment.text("TERM");
  if (!name) {
    return unexpected(DescriptionError::no_terminal_name);
  }
  auto description = read_named(*name, environment, home_directory);
  if (!description && environment.text("MSYSCON") == "mintty.exe") {
    return mintty_description();
  }
  return description;
}

}  // namespace hwsuite
