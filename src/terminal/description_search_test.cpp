/*
 * Tests for finding and reading terminal descriptions: the order of TERMINFO, TERMINFO_DIRS, the
 * home directory's .terminfo and the built-in directories; the two candidates per directory;
 * parsing and bounded reading of password files; reading the file that was found; and the mintty
 * fallback. Each test builds its files under a TemporaryDirectory and passes a HomeLookup, so it
 * can check both the result and whether the user database was asked. The tests for
 * built_in_directories and system_database depend on the machine's own directories and skip
 * through HWSUITE_SKIP_UNLESS_CI when those are lacking.
 */
#include "terminal/description_search.h"

#include <hwsuite/hwsuite.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/description_bytes.h"
#include "support/system_files.h"
#include "support/temporary_directory.h"
#include "terminal/fallback_description.h"

namespace hwsuite {
namespace {

HW_SUITE(terminal::description_search);

using namespace std::string_literals;

namespace fs = std::filesystem;

// A valid description whose only name is `name`, so a test can tell which file was read.
std::string description_named(std::string_view name) {
  return DescriptionBytes().names(name).bytes();
}

// A user database that records whether it was asked.
struct HomeLookup {
  // What every call of the lookup returns; nothing by default, which acts as a user with no home
  // directory.
  std::optional<std::string> answer;
  int calls = 0;

  // The returned function captures `this`, so this HomeLookup must outlive every copy of it. Each
  // call adds one to `calls` before answering.
  HomeDirectoryLookup function() {
    return [this] {
      ++calls;
      return answer;
    };
  }
};

// A name that no system directory holds.
constexpr std::string_view k_name = "hwsuite-test-terminal";

// A terminal name that climbs out of whatever directory it is looked up in and lands on the
// absolute `path`: the candidate found then names the directory of the search list that the
// lookup went through ("DIR/./../../.../path"). Only that directory has to exist, not any
// description in it, so the built-in directories can be checked without writing to them.
std::string climbing_to(std::string_view path) {
  // 32 levels of "../" reach "/" from any directory less deep than that, because ".." at the root
  // stays at the root. The leading "/" of `path` is dropped so that the name is relative. Since
  // the name starts with ".", its first candidate is "DIR/./" + name.
  std::string name;
  for (int level = 0; level < 32; ++level) {
    name += "../";
  }
  // For example "/tmp/t/target" gives "../" 32 times followed by "tmp/t/target".
  name += path.substr(1);
  return name;
}

// TERMINFO names "a", which holds no file at first. So the search goes on to TERMINFO_DIRS, skips
// "missing" because that directory does not exist, and finds "b" before "c". Once "a" holds the
// file, TERMINFO wins.
HW_TEST(tries_terminfo_then_terminfo_dirs_in_order) {
  TemporaryDirectory dir;
  const std::string first = dir / "a/h/hwsuite-test-terminal";
  const std::string second = dir / "b/h/hwsuite-test-terminal";
  const std::string third = dir / "c/h/hwsuite-test-terminal";
  write_file(second, "");
  write_file(third, "");
  HomeLookup home;
  // "/" binds tighter than "+", so this is "DIR/missing:" + "DIR/b:" + "DIR/c", a list of three
  // pieces.
  const std::string dirs = dir / "missing:" + dir / "b:" + dir / "c";

  HW_CHECK_EQ(
      find_description_file(k_name, Environment{{"TERMINFO", dir / "a"}, {"TERMINFO_DIRS", dirs}},
                            home.function()),
      second);
  write_file(first, "");
  HW_CHECK_EQ(
      find_description_file(k_name, Environment{{"TERMINFO", dir / "a"}, {"TERMINFO_DIRS", dirs}},
                            home.function()),
      first);
  // With the pieces reversed, "c" is tried first and wins. TERMINFO_DIRS takes the place of the
  // home directory, so none of these calls asks the lookup.
  HW_CHECK_EQ(find_description_file(k_name, Environment{{"TERMINFO_DIRS", dir / "c:" + dir / "b"}},
                                    home.function()),
              third);
  HW_CHECK_EQ(home.calls, 0);
}

// The .terminfo under HOME holds the file, yet every list fails. Each empty piece tries only
// /usr/share/terminfo, which holds no such name. A set but empty TERMINFO_DIRS still replaces the
// rest of the list.
HW_TEST(empty_pieces_of_terminfo_dirs_stand_for_one_directory_only) {
  TemporaryDirectory dir;
  write_file(dir / ".terminfo/h/hwsuite-test-terminal", "");
  write_file(dir / "b/h/hwsuite-test-terminal", "");
  HomeLookup home{dir.path()};
  // An empty piece stands for one built-in directory (see built_in_directories); the home
  // directory is not added.
  for (const std::string_view dirs : {"", ":", "::"}) {
    HW_CAPTURE(dirs);
    const Environment environment{{"TERMINFO_DIRS", dirs}, {"HOME", dir.path()}};
    HW_CHECK_EQ(find_description_file(k_name, environment, home.function()), std::nullopt);
  }
  // An empty piece does not end the list.
  HW_CHECK_EQ(find_description_file(k_name, Environment{{"TERMINFO_DIRS", "::" + dir / "b"}},
                                    home.function()),
              dir / "b/h/hwsuite-test-terminal");
  HW_CHECK_EQ(home.calls, 0);
}

// A non-empty HOME wins without calling the lookup. An absent or empty HOME calls it exactly once.
HW_TEST(home_directory_from_home_or_the_user_database) {
  TemporaryDirectory dir;
  write_file(dir / "home/.terminfo/h/hwsuite-test-terminal", "");
  write_file(dir / "user/.terminfo/h/hwsuite-test-terminal", "");

  HomeLookup home{dir / "user"};
  HW_CHECK_EQ(find_description_file(k_name, Environment{{"HOME", dir / "home"}}, home.function()),
              dir / "home/.terminfo/h/hwsuite-test-terminal");
  HW_CHECK_EQ(home.calls, 0);

  for (const Environment& environment : {Environment{}, Environment{{"HOME", ""}}}) {
    home.calls = 0;
    HW_CHECK_EQ(find_description_file(k_name, environment, home.function()),
                dir / "user/.terminfo/h/hwsuite-test-terminal");
    HW_CHECK_EQ(home.calls, 1);
  }

  // With no home directory at all the .terminfo entry is left out (the built-in directories
  // are still searched: see built_in_directories).
  HomeLookup nobody;
  // The lookup answers nothing, so only the built-in directories are tried, and none of them holds
  // k_name.
  HW_CHECK_EQ(find_description_file(k_name, Environment{}, nobody.function()), std::nullopt);
  HW_CHECK_EQ(nobody.calls, 1);
}

// The climbing name matches in any existing directory, so the prefix of the result shows which
// directory the search took. home/.terminfo is tried before any built-in directory, whether it
// comes from HOME or from the lookup.
HW_TEST(home_directory_comes_before_the_built_in_directories) {
  TemporaryDirectory dir;
  write_file(dir / "target", "");
  fs::create_directories(dir / "home/.terminfo");
  const std::string name = climbing_to(dir / "target");
  HomeLookup home{dir / "home"};
  for (const Environment& environment : {Environment{{"HOME", dir / "home"}}, Environment{}}) {
    HW_CHECK_EQ(find_description_file(name, environment, home.function()),
                dir / "home/.terminfo/./" + name);
  }
  // TERMINFO comes before it, and TERMINFO_DIRS replaces it.
  fs::create_directories(dir / "terminfo");
  HW_CHECK_EQ(
      find_description_file(name, Environment{{"TERMINFO", dir / "terminfo"}}, home.function()),
      dir / "terminfo/./" + name);
  HW_CHECK_EQ(find_description_file(name, Environment{{"TERMINFO_DIRS", dir / "terminfo"}},
                                    home.function()),
              dir / "terminfo/./" + name);
}

// Compares with the machine's directories: the built-in ones cannot be pointed elsewhere.
HW_TEST(built_in_directories) {
  // The same four directories, in the same order, as the search list uses when no home directory
  // is found.
  const std::string_view built_in[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                                       "/boot/system/data/terminfo"};
  std::string first_existing;
  for (const std::string_view directory : built_in) {
    if (fs::exists(directory)) {
      first_existing = directory;
      break;
    }
  }
  // The empty-piece checks below expect /usr/share/terminfo to exist. When it does, first_existing
  // is never empty, since that directory is in the list.
  if (!fs::exists("/usr/share/terminfo")) {
    HWSUITE_SKIP_UNLESS_CI("this machine has no /usr/share/terminfo directory");
  }
  TemporaryDirectory dir;
  write_file(dir / "target", "");
  fs::create_directories(dir / "home/.terminfo");
  const std::string name = climbing_to(dir / "target");
  HomeLookup home{dir / "home"};
  // An empty piece of TERMINFO_DIRS is /usr/share/terminfo, and nothing else.
  for (const std::string_view dirs : {"", ":", "::"}) {
    HW_CAPTURE(dirs);
    HW_CHECK_EQ(
        find_description_file(name, Environment{{"TERMINFO_DIRS", dirs}, {"HOME", dir / "home"}},
                              home.function()),
        "/usr/share/terminfo/./" + name);
  }
  // With no home directory, the built-in directories in their order.
  HomeLookup nobody;
  // No HOME, and a lookup that answers nothing, leave only the built-in directories: the first one
  // that exists wins.
  HW_CHECK_EQ(find_description_file(name, Environment{}, nobody.function()),
              first_existing + "/./" + name);
  // HOME names a directory that does not exist, so its .terminfo is passed over and the lookup is
  // not asked. The built-in directories decide, as in the check above.
  HW_CHECK_EQ(find_description_file(name, Environment{{"HOME", dir / "none"}}, nobody.function()),
              first_existing + "/./" + name);
}

// TERMINFO and HOME are read as bytes, so a path holding the byte 0xff is used as it is.
// TERMINFO_DIRS must be valid UTF-8 text.
HW_TEST(terminfo_and_home_are_raw_bytes_but_terminfo_dirs_must_be_text) {
  TemporaryDirectory dir;
  const std::string raw = dir / "raw\xff";
  write_file(raw + "/h/hwsuite-test-terminal", "");
  write_file(raw + "/.terminfo/h/hwsuite-test-terminal", "");
  HomeLookup home;
  HW_CHECK_EQ(find_description_file(k_name, Environment{{"TERMINFO", raw}}, home.function()),
              raw + "/h/hwsuite-test-terminal");
  HW_CHECK_EQ(find_description_file(k_name, Environment{{"HOME", raw}}, home.function()),
              raw + "/.terminfo/h/hwsuite-test-terminal");
  // TERMINFO_DIRS that is not UTF-8 counts as absent: the home directory is searched.
  HW_CHECK_EQ(find_description_file(k_name, Environment{{"TERMINFO_DIRS", raw}, {"HOME", raw}},
                                    home.function()),
              raw + "/.terminfo/h/hwsuite-test-terminal");
}

// The second candidate's directory is the first character's code point in lowercase hexadecimal,
// with no leading zeros. TERMINFO_DIRS names a directory that does not exist, so the search ends
// after TERMINFO. That leaves nothing else to match.
HW_TEST(second_candidate_uses_the_hexadecimal_code_point) {
  TemporaryDirectory dir;
  const struct {
    std::string name;
    std::string hex_path;
  } cases[] = {
      {"xterm", "78/xterm"},
      {"\xc3\xa9-term", "e9/\xc3\xa9-term"},
      {"\xe2\x82\xac", "20ac/\xe2\x82\xac"},
      {"\xf0\x9f\x98\x80term", "1f600/\xf0\x9f\x98\x80term"},
      {"A", "41/A"},
  };
  HomeLookup home;
  const Environment environment{{"TERMINFO", dir.path()}, {"TERMINFO_DIRS", dir / "none"}};
  for (const auto& c : cases) {
    HW_INFO(c.hex_path);
    write_file(dir / c.hex_path, "");
    HW_CHECK_EQ(find_description_file(c.name, environment, home.function()), dir / c.hex_path);
  }
  // Both present: the first character wins.
  write_file(dir / "x/xterm", "");
  // With both "x/xterm" and "78/xterm" present, the first-character candidate is tried first.
  HW_CHECK_EQ(find_description_file("xterm", environment, home.function()), dir / "x/xterm");
}

HW_TEST(names_that_find_nothing_or_are_absolute) {
  TemporaryDirectory dir;
  write_file(dir / "abs", "");
  HomeLookup home;
  const Environment environment{{"TERMINFO_DIRS", dir.path()}};
  // An empty name and a name whose first byte starts no valid UTF-8 character both give nothing
  // before any directory is tried.
  HW_CHECK_EQ(find_description_file("", environment, home.function()), std::nullopt);
  HW_CHECK_EQ(find_description_file("\xff", environment, home.function()), std::nullopt);
  // A name beginning with "/" is tried unchanged, once some directory exists.
  HW_CHECK_EQ(find_description_file(dir / "abs", environment, home.function()), dir / "abs");
  // An absolute name replaces the directory path in push_component, but search.in first requires
  // the directory itself to exist. With no existing directory, nothing is found.
  HW_CHECK_EQ(find_description_file(dir / "abs", Environment{{"TERMINFO_DIRS", dir / "none"}},
                                    home.function()),
              std::nullopt);
}

HW_TEST(takes_the_first_well_formed_line_of_the_user) {
  const std::string root = "root:x:0:0:root:/root:/bin/sh\n";
  const std::string good = "user:x:1000:1000:A User,,,:/home/user:/bin/sh\n";
  // The cases pin down these rules. The first line whose uid matches decides, even when its home
  // field is empty. "001000" parses as 1000. A "\r" lands only in the shell field. "+::::::" has
  // seven fields but is rejected for its "+". The NUL cases need the "s" suffix so that the string
  // keeps its bytes past the NUL.
  const struct {
    const char* what;
    std::string contents;
    std::optional<std::string> home;
  } cases[] = {
      {"a match", root + good, "/home/user"},
      {"no match", root, std::nullopt},
      {"an empty file", "", std::nullopt},
      {"the first match wins", root + "u:x:1000:1:::\n" + good, std::nullopt},
      {"the first match wins", "u:x:1000:1::/first:\n" + good, "/first"},
      {"no final line feed", root + good.substr(0, good.size() - 1), "/home/user"},
      {"carriage returns", "root:x:0:0::/root:/bin/sh\r\nuser:x:1000:1000::/home/user:/bin/sh\r\n",
       "/home/user"},
      {"empty lines", "\n\n" + good + "\n", "/home/user"},
      {"leading zeros", "user:x:001000:0::/zeros:\n", "/zeros"},
      {"an empty home", "user:x:1000:1000:::/bin/sh\n" + good, std::nullopt},
      // Each malformed line comes before a good one, which must be the one found.
      {"six fields", "user:x:1000:1000::/bad\n" + good, "/home/user"},
      {"eight fields", "user:x:1000:1000::/bad:/bin/sh:\n" + good, "/home/user"},
      {"no name", ":x:1000:1000::/bad:/bin/sh\n" + good, "/home/user"},
      {"an empty uid", "user:x::1000::/bad:/bin/sh\n" + good, "/home/user"},
      {"a signed uid", "user:x:+1000:1000::/bad:/bin/sh\n" + good, "/home/user"},
      {"a blank in the uid", "user:x: 1000:1000::/bad:/bin/sh\n" + good, "/home/user"},
      {"a uid with a tail", "user:x:1000x:1000::/bad:/bin/sh\n" + good, "/home/user"},
      {"a hexadecimal uid", "user:x:0x3e8:1000::/bad:/bin/sh\n" + good, "/home/user"},
      {"a uid past 32 bits", "user:x:4294968296:1000::/bad:/bin/sh\n" + good, "/home/user"},
      {"a huge uid", "user:x:99999999999999999999999:1::/bad:\n" + good, "/home/user"},
      {"a bad gid", "user:x:1000:staff::/bad:/bin/sh\n" + good, "/home/user"},
      {"a NUL byte", "user:x:1000:1000::/b\0ad:/bin/sh\n"s + good, "/home/user"},
      {"a NUL byte elsewhere", "us\0er:x:1000:1000::/bad:/bin/sh\n"s + good, "/home/user"},
      {"a comment", "#user:x:1000:1000::/bad:/bin/sh\n" + good, "/home/user"},
      {"compatibility entries",
       "+user:x:1000:1000::/bad:/bin/sh\n-user:x:1000:1000::/bad:/bin/sh\n+::::::\n+\n" + good,
       "/home/user"},
  };
  for (const auto& c : cases) {
    HW_INFO(c.what);
    HW_CHECK_EQ(find_home_directory(c.contents, 1000), c.home);
  }
  // uid 0 matches the root line that comes first.
  HW_CHECK_EQ(find_home_directory(root + good, 0), "/root");
  // A uid just below the 32-bit maximum still parses, as long as it fits uid_t.
  HW_CHECK_EQ(find_home_directory("big:x:4294967294:0::/big:\n", 4294967294u), "/big");
}

// A symbolic link is followed when the file is opened. A directory is refused because it is not a
// regular file. A FIFO with no writer opens at once under O_NONBLOCK and is then refused as not
// regular.
HW_TEST(reads_only_a_regular_file_of_bounded_size) {
  TemporaryDirectory dir;
  const std::string entry = "user:x:1000:1000::/home/user:/bin/sh\n";
  write_file(dir / "passwd", "root:x:0:0::/root:/bin/sh\n" + entry);
  HW_CHECK_EQ(read_home_directory(dir / "passwd", 1000), "/home/user");
  HW_CHECK_EQ(read_home_directory(dir / "missing", 1000), std::nullopt);
  HW_ASSERT_EQ(::symlink((dir / "passwd").c_str(), (dir / "link").c_str()), 0);
  HW_CHECK_EQ(read_home_directory(dir / "link", 1000), "/home/user");
  // Neither a directory nor a FIFO without a writer is read (the FIFO would block).
  HW_CHECK_EQ(read_home_directory(dir.path(), 1000), std::nullopt);
  HW_ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  HW_CHECK_EQ(read_home_directory(dir / "fifo", 1000), std::nullopt);
  // A file of exactly the bound is read; one byte more and it is not, wherever the entry is.
  const std::string filler = "#" + std::string(k_max_password_file_size - entry.size() - 2, 'x');
  write_file(dir / "at-bound", filler + "\n" + entry);
  HW_CHECK_EQ(read_home_directory(dir / "at-bound", 1000), "/home/user");
  write_file(dir / "past-bound", entry + filler + "x\n");
  HW_CHECK_EQ(read_home_directory(dir / "past-bound", 1000), std::nullopt);
}

// What a test expects to read back from a description file.
struct Entry {
  // A path relative to the directory searched, whose first component is one of the two candidates
  // for `term`.
  std::string file;  // under the directory searched
  std::string term;
  std::vector<std::string> names;
  // Nothing means the capability is absent from the file. The same holds for the string fields
  // below.
  std::optional<std::uint32_t> colors;
  std::optional<std::string> setaf;
  std::optional<std::string> sgr0;
  // Written as the second byte of the boolean section.
  bool am = false;
  std::optional<std::string> bell;
};

// The compiled file of `entry`: "am" is boolean 1, "colors" number 13, and "bell", "sgr0" and
// "setaf" strings 1, 39 and 359 of the standard order.
std::string compiled(const Entry& entry, bool wide) {
  // The marker for an absent number: all ones in the 16-bit or the 32-bit number format.
  const std::uint32_t absent = wide ? 0xFFFFFFFF : 0xFFFF;
  // Fourteen numbers, so that index 13 ("colors") exists. Every other number is absent.
  std::vector<std::uint32_t> numbers(14, absent);
  if (entry.colors) {
    numbers[13] = *entry.colors;
  }
  // 360 offsets, so that index 359 ("setaf") exists. 0xFFFF marks every string that has no value.
  std::vector<std::uint16_t> offsets(360, 0xFFFF);
  std::string table;
  const std::pair<std::size_t, const std::optional<std::string>*> strings[] = {
      {1, &entry.bell}, {39, &entry.sgr0}, {359, &entry.setaf}};
  // Each present string is appended with a NUL, and its offset is the table size just before the
  // append. For example, bell "\x07" gets offset 0 and the next present string gets offset 2.
  for (const auto& [index, value] : strings) {
    if (*value) {
      offsets[index] = static_cast<std::uint16_t>(table.size());
      table += **value;
      table += '\0';
    }
  }
  std::string names;
  for (const std::string& name : entry.names) {
    // The names are joined with "|", as in "xterm-256color|xterm with 256 colors".
    names += (names.empty() ? "" : "|") + name;
  }
  DescriptionBytes bytes;
  if (wide) {
    bytes.magic_32bit();
  }
  // The trailing bytes follow the string table; the reads below must still succeed with them
  // present.
  return bytes.names(names)
      .booleans({0, static_cast<std::uint8_t>(entry.am ? 1 : 0)})
      .numbers(numbers)
      .offsets(offsets)
      .table(table)
      .trailing("extended section")
      .bytes();
}

// The cases cover the 16-bit and the 32-bit number formats, a description with most capabilities
// absent, and one far larger than a single read. 16777216 colours does not fit 16 bits, so that
// case is wide. "64/direct" is the hexadecimal candidate for "d", so it exercises the second
// candidate through the whole read.
HW_TEST(reads_the_file_that_was_found) {
  const std::string setaf_256 = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  const std::string long_name(9000, 'n');  // the file is larger than the read buffer
  const struct {
    Entry entry;
    bool wide;
  } cases[] = {
      {{"x/xterm-256color",
        "xterm-256color",
        {"xterm-256color", "xterm with 256 colors"},
        256,
        setaf_256,
        "\x1b(B\x1b[m",
        true,
        "\x07"},
       false},
      {{"64/direct",
        "direct",
        {"direct", "24-bit colour"},
        16777216,
        "\x1b[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m",
        "\x1b[m",
        true,
        "\x07"},
       true},
      {{"d/dumb",
        "dumb",
        {"dumb", "80-column dumb tty"},
        std::nullopt,
        std::nullopt,
        std::nullopt,
        true,
        "\x07"},
       false},
      {{"l/long",
        "long",
        {"long", long_name},
        8,
        "\x1b[3%p1%dm",
        std::string(3000, 'r'),
        false,
        std::nullopt},
       false},
  };
  TemporaryDirectory dir;
  HomeLookup home;
  for (const auto& [entry, wide] : cases) {
    HW_INFO(entry.term);
    write_file(dir / entry.file, compiled(entry, wide));
    const auto description = read_terminal_description(
        Environment{{"TERM", entry.term}, {"TERMINFO_DIRS", dir.path()}}, home.function());
    HW_ASSERT(description);
    HW_CHECK_EQ(description->names, entry.names);
    HW_CHECK_EQ(description->number("colors"), entry.colors);
    HW_CHECK_EQ(description->string("setaf"), entry.setaf);
    HW_CHECK_EQ(description->string("sgr0"), entry.sgr0);
    HW_CHECK_EQ(description->boolean("am"), entry.am);
    HW_CHECK_EQ(description->string("bell"), entry.bell);
  }
}

// The TERMINFO directory holds a candidate that cannot be used, and TERMINFO_DIRS holds a good
// one. Every case still fails, because the search stops at the first candidate that exists.
HW_TEST(first_file_found_ends_the_search_whatever_happens_to_it) {
  TemporaryDirectory dir;
  write_file(dir / "good/h/hwsuite-test-terminal", description_named("good"));
  write_file(dir / "malformed/h/hwsuite-test-terminal", "not a description");
  fs::create_directories(dir / "directory/h/hwsuite-test-terminal");
  fs::create_directories(dir / "fifo/h");
  HW_ASSERT_EQ(::mkfifo((dir / "fifo/h/hwsuite-test-terminal").c_str(), 0600), 0);
  // A socket exists for stat(2) but cannot be opened.
  fs::create_directories(dir / "socket/h");
  const std::string socket_path = dir / "socket/h/hwsuite-test-terminal";
  const int socket_descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit sun_path with room for its NUL. `address` is zeroed, so the copy stays
  // NUL-terminated.
  HW_ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
  socket_path.copy(address.sun_path, socket_path.size());
  HW_ASSERT_EQ(
      ::bind(socket_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

  // A directory and a FIFO both open, but they fail the regular-file check and count as malformed.
  // A socket cannot be opened, which gives io_failure.
  const std::pair<std::string_view, DescriptionError> cases[] = {
      {"malformed", DescriptionError::malformed},
      {"directory", DescriptionError::malformed},
      {"fifo", DescriptionError::malformed},
      {"socket", DescriptionError::io_failure},
  };
  HomeLookup home;
  for (const auto& [first, error] : cases) {
    HW_INFO(first);
    const auto description = read_terminal_description(
        Environment{{"TERM", k_name}, {"TERMINFO", dir / first}, {"TERMINFO_DIRS", dir / "good"}},
        home.function());
    HW_ASSERT(!description);
    HW_CHECK_EQ(description.error(), error);
  }
  ::close(socket_descriptor);
}

// The fallback is taken only after TERM has been read as UTF-8 text, and only when MSYSCON is
// exactly "mintty.exe". An empty TERM finds no file, so it gives not_found, or the mintty
// description under mintty.
HW_TEST(terminal_name_and_the_mintty_fallback) {
  TemporaryDirectory dir;
  write_file(dir / "h/hwsuite-test-terminal", description_named("found"));
  write_file(dir / "b/broken", "broken");
  HomeLookup home;
  const TerminalDescription mintty = mintty_description();
  // Two directories. "broken" is found under "b" as b/broken, by its first-character candidate,
  // and fails to parse.
  const std::string search = dir.path() + ":" + dir / "b";
  const struct {
    const char* what;
    Environment environment;
    std::optional<DescriptionError> error;  // nothing: the mintty description
  } cases[] = {
      {"no TERM", Environment{{"TERMINFO_DIRS", search}}, DescriptionError::no_terminal_name},
      {"TERM not UTF-8", Environment{{"TERM", "\xff"}, {"TERMINFO_DIRS", search}},
       DescriptionError::no_terminal_name},
      {"empty TERM", Environment{{"TERM", ""}, {"TERMINFO_DIRS", search}},
       DescriptionError::not_found},
      {"unknown TERM", Environment{{"TERM", "nonesuch"}, {"TERMINFO_DIRS", search}},
       DescriptionError::not_found},
      {"no TERM under mintty", Environment{{"MSYSCON", "mintty.exe"}, {"TERMINFO_DIRS", search}},
       DescriptionError::no_terminal_name},
      {"TERM not UTF-8 under mintty",
       Environment{{"TERM", "\xff"}, {"MSYSCON", "mintty.exe"}, {"TERMINFO_DIRS", search}},
       DescriptionError::no_terminal_name},
      {"empty TERM under mintty",
       Environment{{"TERM", ""}, {"MSYSCON", "mintty.exe"}, {"TERMINFO_DIRS", search}},
       std::nullopt},
      {"unknown TERM under mintty",
       Environment{{"TERM", "nonesuch"}, {"MSYSCON", "mintty.exe"}, {"TERMINFO_DIRS", search}},
       std::nullopt},
      {"malformed file under mintty",
       Environment{{"TERM", "broken"}, {"MSYSCON", "mintty.exe"}, {"TERMINFO_DIRS", search}},
       std::nullopt},
      {"other MSYSCON",
       Environment{{"TERM", "nonesuch"}, {"MSYSCON", "mintty.exe "}, {"TERMINFO_DIRS", search}},
       DescriptionError::not_found},
      {"MSYSCON not UTF-8",
       Environment{{"TERM", "nonesuch"}, {"MSYSCON", "mintty.exe\xff"}, {"TERMINFO_DIRS", search}},
       DescriptionError::not_found},
  };
  for (const auto& c : cases) {
    HW_INFO(c.what);
    const auto description = read_terminal_description(c.environment, home.function());
    if (c.error) {
      HW_ASSERT(!description);
      HW_CHECK_EQ(description.error(), *c.error);
    } else {
      HW_ASSERT(description);
      HW_CHECK(*description == mintty);
    }
  }
  // A description that is found is used even under mintty.
  const auto found = read_terminal_description(
      Environment{{"TERM", k_name}, {"MSYSCON", "mintty.exe"}, {"TERMINFO_DIRS", search}},
      home.function());
  HW_ASSERT(found);
  HW_CHECK_EQ(found->names, std::vector<std::string>{"found"});
}

// Compares with what `infocmp -1 NAME` shows for a few entries of the system's database.
HW_TEST(system_database) {
  const struct {
    std::string_view term;
    std::vector<std::string> names;
    std::optional<std::uint32_t> colors;
    std::optional<std::string_view> setaf;
    std::optional<std::string_view> sgr0;
  } cases[] = {
      {"xterm-256color",
       {"xterm-256color", "xterm with 256 colors"},
       256,
       "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
       "\x1b(B\x1b[m"},
      {"linux", {"linux", "Linux console"}, 8, "\x1b[3%p1%dm", "\x1b[m\x0f"},
      {"vt100",
       {"vt100", "vt100-am", "DEC VT100 (w/advanced video)"},
       std::nullopt,
       std::nullopt,
       "\x1b[m\x0f$<2>"},
      {"screen", {"screen", "VT 100/ANSI X3.64 virtual terminal"}, 8, "\x1b[3%p1%dm", "\x1b[m\x0f"},
      {"dumb", {"dumb", "80-column dumb tty"}, std::nullopt, std::nullopt, std::nullopt},
  };
  // HOME points at an empty directory, so any .terminfo of the user running the tests cannot
  // change which system entry is read.
  TemporaryDirectory empty_home;
  HomeLookup home;
  std::string missing;
  for (const auto& c : cases) {
    HW_INFO(c.term);
    const Environment environment{{"TERM", c.term}, {"HOME", empty_home.path()}};
    // Entries this machine lacks are collected and reported once at the end, not counted as
    // failures. A file that is found must then parse.
    if (!find_description_file(c.term, environment, home.function())) {
      missing += " " + std::string(c.term);
      continue;
    }
    const auto description = read_terminal_description(environment, home.function());
    HW_ASSERT(description);
    HW_CHECK_EQ(description->names, c.names);
    HW_CHECK_EQ(description->number("colors"), c.colors);
    HW_CHECK_EQ(description->string("setaf"), c.setaf);
    HW_CHECK_EQ(description->string("sgr0"), c.sgr0);
    HW_CHECK(description->boolean("am"));
    HW_CHECK_EQ(description->string("bell"), "\x07");
  }
  // Reached after every case has been tried, so the message names all the missing entries
  // together.
  if (!missing.empty()) {
    HWSUITE_SKIP_UNLESS_CI("the terminal database of this machine lacks" + missing);
  }
}

}  // namespace
}  // namespace hwsuite
