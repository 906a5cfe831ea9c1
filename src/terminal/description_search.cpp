#include "terminal/description_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <utility>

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
// The password file of the system.
constexpr const char* k_password_file = "/etc/passwd";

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

// The fields of a password-file line that the home-directory lookup reads.
struct PasswordEntry {
  uid_t uid = 0;
  std::string_view home;
};

// `text` as an id of type `Id`: decimal digits only, no sign, no blanks, a value that fits.
// (from_chars takes no sign, blank or base prefix for an unsigned type.)
template <typename Id>
std::optional<Id> parse_id(std::string_view text) {
  Id value{};
  const char* const end = text.data() + text.size();
  const auto parsed = std::from_chars(text.data(), end, value);
  if (parsed.ec != std::errc{} || parsed.ptr != end) {
    return std::nullopt;
  }
  return value;
}

// One line of the password file, name:password:uid:gid:gecos:home:shell; nothing unless the
// line is well-formed (see find_home_directory).
std::optional<PasswordEntry> parse_password_line(std::string_view line) {
  if (line.empty() || line.front() == '+' || line.front() == '-' || line.front() == '#' ||
      line.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::array<std::string_view, 7> fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::size_t colon = line.find(':');
    if ((colon == std::string_view::npos) != (i == fields.size() - 1)) {
      return std::nullopt;  // fewer or more than seven fields
    }
    fields[i] = line.substr(0, colon);
    line.remove_prefix(colon == std::string_view::npos ? line.size() : colon + 1);
  }
  const auto uid = parse_id<uid_t>(fields[2]);
  if (fields[0].empty() || !uid || !parse_id<gid_t>(fields[3])) {
    return std::nullopt;
  }
  return PasswordEntry{*uid, fields[5]};
}

// The whole of the regular file open on `descriptor`, when it holds at most `limit` bytes.
std::optional<std::string> read_bounded(int descriptor, std::size_t limit) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  // One byte more than the limit tells a file at the limit from a longer one; the size that
  // fstat gave is only a first guess, since the file may change while it is read.
  const auto expected = static_cast<std::size_t>(std::max<off_t>(status.st_size, 0));
  std::string contents(std::min(expected, limit) + 1, '\0');
  std::size_t size = 0;
  for (;;) {
    if (size == contents.size()) {
      if (size > limit) {
        return std::nullopt;
      }
      contents.resize(std::min(size * 2, limit + 1));
    }
    const ssize_t count = ::read(descriptor, contents.data() + size, contents.size() - size);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      return std::nullopt;
    }
    if (count == 0) {
      break;
    }
    size += static_cast<std::size_t>(count);
  }
  contents.resize(size);
  return contents;
}

}  // namespace

std::optional<std::string> find_home_directory(std::string_view contents, uid_t uid) {
  while (!contents.empty()) {
    const std::size_t end = contents.find('\n');
    const std::string_view line = contents.substr(0, end);
    contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
    if (const auto entry = parse_password_line(line); entry && entry->uid == uid) {
      if (entry->home.empty()) {
        return std::nullopt;
      }
      return std::string(entry->home);
    }
  }
  return std::nullopt;
}

std::optional<std::string> read_home_directory(const std::string& path, uid_t uid) {
  // Non-blocking, and read only when regular, so that a FIFO or a device cannot hang us.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) {
    return std::nullopt;
  }
  auto contents = read_bounded(descriptor, k_max_password_file_size);
  ::close(descriptor);
  if (!contents) {
    return std::nullopt;
  }
  return find_home_directory(*contents, uid);
}

std::optional<std::string> user_database_home_directory() {
  return read_home_directory(k_password_file, ::getuid());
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

Expected<void, DescriptionError> read_terminal_with(const Environment& environment,
                                                    const HomeDirectoryLookup& home_directory,
                                                    const std::function<bool(ByteSource&)>& parse,
                                                    const std::function<void()>& fallback) {
  const auto name = environment.text("TERM");
  if (!name) {
    return unexpected(DescriptionError::no_terminal_name);
  }
  const auto failed = [&](DescriptionError error) -> Expected<void, DescriptionError> {
    if (environment.text("MSYSCON") == "mintty.exe") {
      fallback();
      return {};
    }
    return unexpected(error);
  };
  const auto path = find_description_file(*name, environment, home_directory);
  if (!path) {
    return failed(DescriptionError::not_found);
  }
  // Non-blocking, and refused unless regular, so that a FIFO or a device cannot hang us.
  const int descriptor = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) {
    return failed(DescriptionError::io_failure);
  }
  bool parsed = false;
  struct stat status {};
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
    DescriptorSource source(descriptor);
    parsed = parse(source);
  }
  ::close(descriptor);
  if (!parsed) {
    return failed(DescriptionError::malformed);
  }
  return {};
}

Expected<TerminalDescription, DescriptionError> read_terminal_description(
    const Environment& environment, const HomeDirectoryLookup& home_directory) {
  std::optional<TerminalDescription> description;
  const auto read = read_terminal_with(
      environment, home_directory,
      [&](ByteSource& source) {
        description = parse_compiled_description(source);
        return description.has_value();
      },
      [&] { description = mintty_description(); });
  if (!read) {
    return unexpected(read.error());
  }
  return std::move(*description);
}

}  // namespace hwsuite
