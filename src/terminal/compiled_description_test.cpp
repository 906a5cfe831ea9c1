/*
 * Tests the compiled terminfo parser on files built with DescriptionBytes and, where this machine
 * has them, on files of its own terminal database. ScriptedSource stands between the parser and
 * the bytes: it cuts reads into chunks, makes reads fail after a set point, and records every
 * request. That lets the tests check that the parser reads in a single pass, never asks beyond the
 * string table, and reaches the same result however the input is split. The whole-description
 * parser and the colour-only parser are held to the same refusals and, on accepted files, to the
 * same colour values.
 */
#include "terminal/compiled_description.h"

#include <hwsuite/hwsuite.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/description_bytes.h"
#include "support/system_files.h"

namespace hwsuite {
namespace {

HW_SUITE(terminal::compiled_description);

using namespace std::string_literals;
using Count = DescriptionBytes::Count;

// Parses bytes in memory, with no chunking.
std::optional<TerminalDescription> parse(const DescriptionBytes& file) {
  return parse_compiled_description(file.bytes());
}

// A source over bytes in memory that hands out at most `chunk` bytes per read, fails once
// `fail_after` bytes have been handed out, and records how it was asked.
class ScriptedSource final : public ByteSource {
 public:
  // SIZE_MAX for chunk or fail_after means no limit on each read and no failure.
  explicit ScriptedSource(std::string bytes, std::size_t chunk = SIZE_MAX,
                          std::size_t fail_after = SIZE_MAX)
      : bytes_(std::move(bytes)), chunk_(chunk), fail_after_(fail_after) {}

  std::optional<std::size_t> read(std::span<char> into) override {
    // Every request is recorded, even one that then fails, so tests can bound each request's size.
    requests.push_back(into.size());
    // Failure depends on the bytes already handed out, not on the request: with fail_after 12,
    // reads succeed until 12 bytes are out and every later read fails.
    if (position >= fail_after_) {
      return std::nullopt;
    }
    // At the end of the bytes this gives 0, the end-of-input answer ByteSource expects; for
    // example, with chunk 5 and 12 bytes left, a request for 100 gets 5.
    const std::size_t count = std::min({into.size(), chunk_, bytes_.size() - position});
    std::copy_n(bytes_.data() + position, count, into.data());
    position += count;
    return count;
  }

  std::vector<std::size_t> requests;
  // Bytes handed out so far; tests compare it with the file size to see how far the parser read.
  std::size_t position = 0;

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t fail_after_;
};

// A file with something in every section: names of even size with 3 booleans (so padded),
// numbers, strings, and an extended section after the table.
DescriptionBytes full_file() {
  // The offsets give cbt (index 0) absent, bell (1) "\x07" at offset 0, cr (2) present and empty,
  // and csr (3) "\x1b[m" at offset 2.
  return DescriptionBytes()
      .names("full|a test terminal")
      .booleans({0, 1, 0})
      .numbers({80, 0xFFFF, 24})
      .offsets({0xFFFF, 0, 0xFFFE, 2})
      .table("\x07\0\x1b[m\0"s)
      .trailing("extended section, never read"s);
}

// A missing or unreadable file gives an empty string, which the callers take to mean absent.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

HW_TEST(reads_every_section) {
  const auto description = parse(full_file());
  HW_ASSERT(description);
  HW_CHECK_EQ(description->names, (std::vector<std::string>{"full", "a test terminal"}));
  // The booleans 0, 1, 0 are bw, am and xsb; the numbers 80, absent and 24 are cols, it and lines.
  HW_CHECK(!description->boolean("bw"));
  HW_CHECK(description->boolean("am"));
  HW_CHECK(!description->boolean("xsb"));
  HW_CHECK_EQ(description->number("cols"), 80u);
  HW_CHECK_EQ(description->number("it"), std::nullopt);
  HW_CHECK_EQ(description->number("lines"), 24u);
  HW_CHECK_EQ(description->string("cbt"), std::nullopt);
  HW_CHECK_EQ(description->string("bell"), "\x07");
  HW_CHECK_EQ(description->string("cr"), "");
  HW_CHECK_EQ(description->string("csr"), "\x1b[m");
  HW_CHECK_EQ(description->string("tbc"), std::nullopt);  // beyond the offset count
}

HW_TEST(splits_names_at_every_bar) {
  // Each bar splits, so n bars give n+1 names, empty ones included; an empty section still gives
  // one empty name, and multi-byte UTF-8 passes through whole.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"dumb", {"dumb"}},
      {"a|b|long name", {"a", "b", "long name"}},
      {"", {""}},
      {"|", {"", ""}},
      {"|a", {"", "a"}},
      {"a|", {"a", ""}},
      {"a||b", {"a", "", "b"}},
      {"t\xc3\xa9rm|\xf0\x9f\x98\x80", {"t\xc3\xa9rm", "\xf0\x9f\x98\x80"}},
  };
  for (const auto& [section, names] : cases) {
    HW_CAPTURE(section);
    const auto description = parse(DescriptionBytes().names(section));
    HW_ASSERT(description);
    HW_CHECK_EQ(description->names, names);
  }
}

HW_TEST(only_the_value_one_turns_a_boolean_on) {
  const auto description = parse(DescriptionBytes().booleans({1, 2, 0xFF, 0, 1}));
  HW_ASSERT(description);
  // Only the byte 1 turns a boolean on; 2 and 0xFF leave it off, as 0 does.
  const bool expected[] = {true, false, false, false, true};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    HW_CHECK_EQ(description->boolean_at(i), expected[i], "boolean ", i);
  }
}

// The padding values 0x55 and 0x01 show that the byte is skipped whatever it holds.
HW_TEST(skips_the_padding_byte_after_an_odd_names_and_booleans) {
  // "ab" with its NUL is 3 bytes: odd, so a padding byte precedes the numbers.
  const auto odd = parse(DescriptionBytes().names("ab").padding('\x55').numbers({80}));
  HW_ASSERT(odd);
  HW_CHECK_EQ(odd->number("cols"), 80u);
  // 3 + 1 boolean is even: no padding.
  const auto even = parse(DescriptionBytes().names("ab").booleans({1}).numbers({80}));
  HW_ASSERT(even);
  HW_CHECK_EQ(even->number("cols"), 80u);
  // 4 + 1 boolean is odd again.
  const auto odd_booleans =
      parse(DescriptionBytes().names("abc").booleans({1}).padding('\x01').numbers({80}));
  HW_ASSERT(odd_booleans);
  HW_CHECK_EQ(odd_booleans->number("cols"), 80u);
}

HW_TEST(numbers_of_either_width) {
  // Fourteen numbers reach colors at index 13; the slots not set below are all ones.
  std::vector<std::uint32_t> numbers(14, 0xFFFFFFFF);
  numbers[0] = 0xFFFE;
  numbers[1] = 0xFFFF;
  numbers[2] = 0;
  numbers[13] = 16777216;  // colors
  const auto wide = parse(DescriptionBytes().magic_32bit().numbers(numbers));
  HW_ASSERT(wide);
  HW_CHECK_EQ(wide->number("cols"), 0xFFFEu);
  HW_CHECK_EQ(wide->number("it"), 0xFFFFu);  // all ones only in 32 bits means absent
  HW_CHECK_EQ(wide->number("lines"), 0u);
  HW_CHECK_EQ(wide->number("lm"), std::nullopt);
  HW_CHECK_EQ(wide->number("colors"), 16777216u);

  // The same list 16 bits wide: 0xFFFE is kept, 0xFFFF is absent.
  const auto narrow = parse(DescriptionBytes().magic_16bit().numbers(numbers));
  HW_ASSERT(narrow);
  HW_CHECK_EQ(narrow->number("cols"), 65534u);
  HW_CHECK_EQ(narrow->number("it"), std::nullopt);
  HW_CHECK_EQ(narrow->number("lines"), 0u);
  HW_CHECK_EQ(narrow->number("colors"), 0u);  // 16777216 truncated to 16 bits
  // In the 16-bit form a colors of 0xFFFF is absent, which also shows that a file with no
  // magic_32bit call is read with 16-bit numbers.
  HW_CHECK_EQ(parse(DescriptionBytes().numbers({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF}))
                  ->number("colors"),
              std::nullopt);
}

HW_TEST(string_offsets) {
  // In the table "abc\0de\0", offset 4 gives "de", offset 1 lands inside "abc" and gives "bc", and
  // offset 3 points at the NUL after "abc" and gives "".
  const auto description =
      parse(DescriptionBytes().offsets({4, 0xFFFE, 0xFFFF, 1, 0, 3}).table("abc\0de\0"s));
  HW_ASSERT(description);
  HW_CHECK_EQ(description->string_at(0), "de");
  HW_CHECK_EQ(description->string_at(1), "");  // present and empty
  HW_CHECK_EQ(description->string_at(2), std::nullopt);
  HW_CHECK_EQ(description->string_at(3), "bc");  // from inside another value
  HW_CHECK_EQ(description->string_at(4), "abc");
  HW_CHECK_EQ(description->string_at(5), "");  // offset of a NUL
}

HW_TEST(no_offsets_means_no_table_is_read) {
  // The table size is not 0 but no offset is declared: the file may end after the numbers.
  const std::string file = DescriptionBytes().numbers({80}).count(Count::table_size, 100).bytes();
  ScriptedSource source(file);
  const auto description = parse_compiled_description(source);
  HW_ASSERT(description);
  HW_CHECK_EQ(description->number("cols"), 80u);
  HW_CHECK_EQ(description->string("bell"), std::nullopt);
  // position equal to the file size shows that the whole file and nothing after it was consumed; a
  // read of the declared 100-byte table would have hit the end of the input.
  HW_CHECK_EQ(source.position, file.size());
}

HW_TEST(minus_one_counts_as_zero) {
  for (const Count count : {Count::booleans, Count::numbers, Count::offsets, Count::table_size}) {
    HW_INFO("count ", static_cast<int>(count));
    // A count of -1 reads as 0, so each of these files still parses.
    HW_CHECK(parse(DescriptionBytes().count(count, -1)));
  }
  // A names size of -1 is 0, which is refused.
  HW_CHECK(!parse(DescriptionBytes().names("").count(Count::names_size, -1)));
}

HW_TEST(accepts_counts_at_their_limits) {
  // 44 booleans, 39 numbers and 414 offsets are the largest counts accepted, and refused_files
  // refuses one more of each; OTxr, OTkn and box1 are the last of each list.
  const auto description = parse(DescriptionBytes()
                                     .booleans(std::vector<std::uint8_t>(44, 1))
                                     .numbers(std::vector<std::uint32_t>(39, 7))
                                     .offsets(std::vector<std::uint16_t>(414, 0))
                                     .table("x\0"s));
  HW_ASSERT(description);
  HW_CHECK(description->boolean("OTxr"));
  HW_CHECK_EQ(description->number("OTkn"), 7u);
  HW_CHECK_EQ(description->string("box1"), "x");
}

// A file that both parsers refuse, named by what is wrong with it.
struct Refusal {
  const char* name;
  std::string bytes;
};

// The refusals are: headers cut short; an unknown or byte-swapped magic; a names size of 0;
// negative counts other than -1; counts one over their limit; names that are not UTF-8 or lack
// their NUL; and offsets that reach no NUL inside the declared table.
std::vector<Refusal> refused_files() {
  const std::string valid = full_file().bytes();
  return {
      {"empty file", ""},
      {"magic only", valid.substr(0, 2)},
      {"unknown magic", DescriptionBytes().magic(0433).bytes()},
      {"byte-swapped magic", DescriptionBytes().magic(0x1A01).bytes()},
      {"names size 0", DescriptionBytes().names("").count(Count::names_size, 0).bytes()},
      {"names size -2", DescriptionBytes().count(Count::names_size, -2).bytes()},
      {"booleans -2", DescriptionBytes().count(Count::booleans, -2).bytes()},
      {"numbers -2", DescriptionBytes().count(Count::numbers, -2).bytes()},
      {"offsets -32768", DescriptionBytes().count(Count::offsets, -32768).bytes()},
      {"table size -2", DescriptionBytes().count(Count::table_size, -2).bytes()},
      {"45 booleans", DescriptionBytes().booleans(std::vector<std::uint8_t>(45, 0)).bytes()},
      {"40 numbers", DescriptionBytes().numbers(std::vector<std::uint32_t>(40, 0)).bytes()},
      {"415 offsets", DescriptionBytes().offsets(std::vector<std::uint16_t>(415, 0xFFFF)).bytes()},
      {"names not UTF-8", DescriptionBytes().names("ab\xff").bytes()},
      {"names cut inside a character", DescriptionBytes().names("t\xc3").bytes()},
      {"no NUL after the names", DescriptionBytes().names_end('|').bytes()},
      {"string without NUL", DescriptionBytes().offsets({0}).table("abc").bytes()},
      {"NUL only after the declared table",
       DescriptionBytes().offsets({0}).table("abc").trailing("\0"s).bytes()},
      {"offset at the table size", DescriptionBytes().offsets({4}).table("abc\0"s).bytes()},
      {"offset past the table", DescriptionBytes().offsets({0x8000}).table("abc\0"s).bytes()},
      {"table shorter than declared",
       DescriptionBytes().offsets({0}).table("a\0"s).count(Count::table_size, 3).bytes()},
  };
}

// Both parsers run the same checks, so each of these files must be refused by both.
HW_TEST_EACH(refusals, refused_files, refusal) {
  HW_CHECK(!parse_compiled_description(refusal.bytes));
  HW_CHECK(!parse_colour_capabilities(refusal.bytes));
}

HW_TEST(refuses_every_truncation) {
  // trailing("") drops the extended section, so every shorter prefix ends before what the header
  // declares.
  std::string file = full_file().trailing("").bytes();
  HW_ASSERT(parse_compiled_description(file));
  // Each prefix stops short of the declared table's end, so both parsers must refuse it.
  for (std::size_t size = 0; size < file.size(); ++size) {
    HW_CHECK(!parse_compiled_description(std::string_view(file).substr(0, size)), "size ", size);
    HW_CHECK(!parse_colour_capabilities(std::string_view(file).substr(0, size)), "size ", size);
  }
}

HW_TEST(asks_for_nothing_beyond_the_string_table) {
  const DescriptionBytes file = full_file();
  // needed is the file without its extended section, that is, everything up to the end of the
  // string table.
  const std::size_t needed =
      file.bytes().size() - std::string("extended section, never read").size();
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, SIZE_MAX}) {
    HW_INFO("chunk ", chunk);
    ScriptedSource source(file.bytes(), chunk);
    HW_ASSERT(parse_compiled_description(source));
    // Whatever the chunk size, the parser consumed exactly the bytes up to the end of the table.
    HW_CHECK_EQ(source.position, needed);
    std::size_t asked_before = 0;
    for (const std::size_t request : source.requests) {
      // A request is never for zero bytes, as ByteSource requires.
      HW_CHECK_GT(request, 0u);
      // No request may exceed what remains before the table's end. asked_before counts the bytes
      // delivered, at most chunk per request; for example, with chunk 5 and needed 40, after three
      // requests a fourth may ask for at most 25.
      HW_CHECK_LE(request, needed - std::min(needed, asked_before));
      asked_before += std::min(request, chunk);
    }
  }
}

HW_TEST(read_error_fails) {
  const std::string file = full_file().bytes();
  // With chunk 7, fail_after 12 lets two reads (7 and 5 bytes) bring in the 12-byte header, after
  // which every read fails; 0 fails at once and 40 fails further into the file.
  for (const std::size_t fail_after : {std::size_t{0}, std::size_t{12}, std::size_t{40}}) {
    ScriptedSource source(file, 7, fail_after);
    HW_CHECK(!parse_compiled_description(source), "failing after ", fail_after);
    // A fresh source is made for the colour parser, since the first one's position has moved on.
    ScriptedSource colour_source(file, 7, fail_after);
    HW_CHECK(!parse_colour_capabilities(colour_source), "failing after ", fail_after);
  }
}

HW_TEST(sections_larger_than_the_buffer) {
  // Names and table both longer than the buffer, read in chunks that split everything.
  const std::string long_name(9000, 'n');
  // With NULs at 100 and 19999, offset 0 gives 100 'v's, offset 19000 gives 999 and offset 101
  // gives 19898.
  std::string table(20000, 'v');
  table[19999] = '\0';
  table[100] = '\0';
  const std::string file = DescriptionBytes()
                               .names(long_name + "|short")
                               .booleans({1})
                               .offsets({0, 19000, 101})
                               .table(table)
                               .bytes();
  const auto whole = parse_compiled_description(file);
  HW_ASSERT(whole);
  HW_CHECK_EQ(whole->names, (std::vector<std::string>{long_name, "short"}));
  HW_CHECK_EQ(whole->string_at(0), std::string(100, 'v'));
  HW_CHECK_EQ(whole->string_at(1), std::string(999, 'v'));
  HW_CHECK_EQ(whole->string_at(2), std::string(19898, 'v'));
  // Chunks of 1, 4097 and 8191 bytes fall across section edges and across the 8192-byte buffer,
  // and no request may exceed the buffer size.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{4097}, std::size_t{8191}}) {
    ScriptedSource source(file, chunk);
    const auto chunked = parse_compiled_description(source);
    HW_ASSERT(chunked, "chunk ", chunk);
    HW_CHECK(*chunked == *whole, "chunk ", chunk);
    for (const std::size_t request : source.requests) {
      HW_CHECK_LE(request, k_description_buffer_size);
    }
  }
}

// Compares with a file of the machine's terminal database.
HW_TEST(real_file_read_in_small_pieces) {
  // An empty read means this machine has no such file.
  const std::string file = read_file("/lib/terminfo/x/xterm-256color");
  if (file.empty()) {
    HWSUITE_SKIP_UNLESS_CI("this machine has no /lib/terminfo/x/xterm-256color");
  }
  const auto whole = parse_compiled_description(file);
  HW_ASSERT(whole);
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
    ScriptedSource source(file, chunk);
    const auto chunked = parse_compiled_description(source);
    HW_ASSERT(chunked);
    HW_CHECK(*chunked == *whole, "chunk ", chunk);
  }
}

// Offsets for the colour strings at their standard positions: sgr0 39, sgr 131, op 297,
// setaf 359, setab 360; the rest absent.
std::vector<std::uint16_t> colour_offsets(std::uint16_t sgr0, std::uint16_t sgr, std::uint16_t op,
                                          std::uint16_t setaf, std::uint16_t setab) {
  std::vector<std::uint16_t> offsets(361, 0xFFFF);
  offsets[39] = sgr0;
  offsets[131] = sgr;
  offsets[297] = op;
  offsets[359] = setaf;
  offsets[360] = setab;
  return offsets;
}

// Fourteen numbers so that colors, at index 13, is present; cols is 80 and the rest are all ones,
// which is absent.
std::vector<std::uint32_t> colors_number(std::uint32_t colors) {
  std::vector<std::uint32_t> numbers(14, 0xFFFFFFFF);
  numbers[0] = 80;
  numbers[13] = colors;
  return numbers;
}

struct ColourFileCase {
  const char* name;
  DescriptionBytes file;
  ColourCapabilities expected;
};

std::vector<ColourFileCase> colour_file_cases() {
  // "<af>" is at offset 0, "<ab>" at 5, "<sgr>" at 10 and "<op>" at 16; offset 11 lands inside
  // "<sgr>" and gives "sgr>".
  const std::string table = "<af>\0<ab>\0<sgr>\0<op>\0"s;
  // Trimmed to 360 offsets, ending at setaf, so setab lies beyond the count and is absent. Every
  // colour offset is 0 and so gives "x", while the two numbers end before colors, which is
  // therefore absent.
  std::vector<std::uint16_t> before_setab = colour_offsets(0, 0, 0, 0, 0);
  before_setab.resize(360);
  return {
      {"all present, sgr0 empty",
       DescriptionBytes()
           .numbers(colors_number(256))
           .offsets(colour_offsets(0xFFFE, 10, 16, 0, 5))
           .table(table),
       {256, "<af>", "<ab>", "", "<sgr>", "<op>"}},
      {"32-bit colors, op and sgr absent",
       DescriptionBytes()
           .magic_32bit()
           .numbers(colors_number(16777216))
           .offsets(colour_offsets(11, 0xFFFF, 0xFFFF, 0, 5))
           .table(table),
       {16777216, "<af>", "<ab>", "sgr>", std::nullopt, std::nullopt}},
      {"colors absent in 16 bits", DescriptionBytes().numbers(colors_number(0xFFFF)), {}},
      {"counts that end before colors and setab",
       DescriptionBytes().numbers({80, 1}).offsets(before_setab).table("x\0"s),
       {std::nullopt, "x", std::nullopt, "x", "x", "x"}},
  };
}

// Both parsers see each file, so the colour-only parser's fixed positions are checked against the
// capabilities that the whole description gives by name.
HW_TEST_EACH(takes_each_capability_from_its_position, colour_file_cases, c) {
  const auto capabilities = parse_colour_capabilities(c.file.bytes());
  HW_ASSERT(capabilities);
  HW_CHECK(*capabilities == c.expected);
  // The whole description has the same values.
  const auto description = parse(c.file);
  HW_ASSERT(description);
  HW_CHECK(colour_capabilities(*description) == c.expected);
}

HW_TEST(agrees_with_the_whole_description) {
  // The third file's table is longer than the 8192-byte buffer, so the colour parser copies it
  // aside instead of reading it in place.
  std::string large_table(20000, 'v');
  large_table[19999] = '\0';
  large_table[100] = '\0';
  std::vector<std::string> files = {
      full_file().bytes(),
      DescriptionBytes().names(std::string(9000, 'n')).offsets({0}).table("x\0"s).bytes(),
      // A table longer than the buffer, so kept apart from it.
      DescriptionBytes()
          .numbers(colors_number(8))
          .offsets(colour_offsets(0xFFFE, 19000, 101, 50, 0))
          .table(large_table)
          .bytes(),
  };
  // Database files are added only where this machine has them.
  for (const char* path : {"/lib/terminfo/x/xterm-256color", "/lib/terminfo/l/linux"}) {
    if (std::string file = read_file(path); !file.empty()) {
      files.push_back(std::move(file));
    }
  }
  for (const std::string& file : files) {
    // After the 12-byte header, bytes 12 to 31 are the start of the names, which tell the files
    // apart in failure output.
    const std::string start_of_names = file.substr(12, 20);
    HW_CAPTURE(start_of_names);
    const auto description = parse_compiled_description(file);
    HW_ASSERT(description);
    // Chunks of 1 and 4097 bytes and an unlimited chunk each must give the same colours as the
    // whole description.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{4097}, SIZE_MAX}) {
      ScriptedSource source(file, chunk);
      const auto capabilities = parse_colour_capabilities(source);
      HW_ASSERT(capabilities, "chunk ", chunk);
      HW_CHECK(*capabilities == colour_capabilities(*description), "chunk ", chunk);
    }
  }
}

}  // namespace
}  // namespace hwsuite
