#include "terminal/compiled_description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/description_bytes.h"
#include "support/system_files.h"

namespace hwsuite {
namespace {

using namespace std::string_literals;
using Count = DescriptionBytes::Count;

std::optional<TerminalDescription> parse(const DescriptionBytes& file) {
  return parse_compiled_description(file.bytes());
}

// A source over bytes in memory that hands out at most `chunk` bytes per read, fails once
// `fail_after` bytes have been handed out, and records how it was asked.
class ScriptedSource final : public ByteSource {
 public:
  explicit ScriptedSource(std::string bytes, std::size_t chunk = SIZE_MAX,
                          std::size_t fail_after = SIZE_MAX)
      : bytes_(std::move(bytes)), chunk_(chunk), fail_after_(fail_after) {}

  std::optional<std::size_t> read(std::span<char> into) override {
    requests.push_back(into.size());
    if (position >= fail_after_) {
      return std::nullopt;
    }
    const std::size_t count = std::min({into.size(), chunk_, bytes_.size() - position});
    std::copy_n(bytes_.data() + position, count, into.data());
    position += count;
    return count;
  }

  std::vector<std::size_t> requests;
  std::size_t position = 0;

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t fail_after_;
};

// A file with something in every section: names of even size with 3 booleans (so padded),
// numbers, strings, and an extended section after the table.
DescriptionBytes full_file() {
  return DescriptionBytes()
      .names("full|a test terminal")
      .booleans({0, 1, 0})
      .numbers({80, 0xFFFF, 24})
      .offsets({0xFFFF, 0, 0xFFFE, 2})
      .table("\x07\0\x1b[m\0"s)
      .trailing("extended section, never read"s);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ParseCompiledDescription, ReadsEverySection) {
  const auto description = parse(full_file());
  ASSERT_TRUE(description);
  EXPECT_EQ(description->names, (std::vector<std::string>{"full", "a test terminal"}));
  EXPECT_FALSE(description->boolean("bw"));
  EXPECT_TRUE(description->boolean("am"));
  EXPECT_FALSE(description->boolean("xsb"));
  EXPECT_EQ(description->number("cols"), 80u);
  EXPECT_EQ(description->number("it"), std::nullopt);
  EXPECT_EQ(description->number("lines"), 24u);
  EXPECT_EQ(description->string("cbt"), std::nullopt);
  EXPECT_EQ(description->string("bell"), "\x07");
  EXPECT_EQ(description->string("cr"), "");
  EXPECT_EQ(description->string("csr"), "\x1b[m");
  EXPECT_EQ(description->string("tbc"), std::nullopt);  // beyond the offset count
}

TEST(ParseCompiledDescription, SplitsNamesAtEveryBar) {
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
    SCOPED_TRACE(section);
    const auto description = parse(DescriptionBytes().names(section));
    ASSERT_TRUE(description);
    EXPECT_EQ(description->names, names);
  }
}

TEST(ParseCompiledDescription, OnlyTheValueOneTurnsABooleanOn) {
  const auto description = parse(DescriptionBytes().booleans({1, 2, 0xFF, 0, 1}));
  ASSERT_TRUE(description);
  const bool expected[] = {true, false, false, false, true};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(description->boolean_at(i), expected[i]) << i;
  }
}

TEST(ParseCompiledDescription, SkipsThePaddingByteAfterAnOddNamesAndBooleans) {
  // "ab" with its NUL is 3 bytes: odd, so a padding byte precedes the numbers.
  const auto odd = parse(DescriptionBytes().names("ab").padding('\x55').numbers({80}));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->number("cols"), 80u);
  // 3 + 1 boolean is even: no padding.
  const auto even = parse(DescriptionBytes().names("ab").booleans({1}).numbers({80}));
  ASSERT_TRUE(even);
  EXPECT_EQ(even->number("cols"), 80u);
  // 4 + 1 boolean is odd again.
  const auto odd_booleans =
      parse(DescriptionBytes().names("abc").booleans({1}).padding('\x01').numbers({80}));
  ASSERT_TRUE(odd_booleans);
  EXPECT_EQ(odd_booleans->number("cols"), 80u);
}

TEST(ParseCompiledDescription, NumbersOfEitherWidth) {
  std::vector<std::uint32_t> numbers(14, 0xFFFFFFFF);
  numbers[0] = 0xFFFE;
  numbers[1] = 0xFFFF;
  numbers[2] = 0;
  numbers[13] = 16777216;  // colors
  const auto wide = parse(DescriptionBytes().magic_32bit().numbers(numbers));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->number("cols"), 0xFFFEu);
  EXPECT_EQ(wide->number("it"), 0xFFFFu);  // all ones only in 32 bits means absent
  EXPECT_EQ(wide->number("lines"), 0u);
  EXPECT_EQ(wide->number("lm"), std::nullopt);
  EXPECT_EQ(wide->number("colors"), 16777216u);

  // The same list 16 bits wide: 0xFFFE is kept, 0xFFFF is absent.
  const auto narrow = parse(DescriptionBytes().magic_16bit().numbers(numbers));
  ASSERT_TRUE(narrow);
  EXPECT_EQ(narrow->number("cols"), 65534u);
  EXPECT_EQ(narrow->number("it"), std::nullopt);
  EXPECT_EQ(narrow->number("lines"), 0u);
  EXPECT_EQ(narrow->number("colors"), 0u);  // 16777216 truncated to 16 bits
  EXPECT_EQ(parse(DescriptionBytes().numbers({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF}))
                ->number("colors"),
            std::nullopt);
}

TEST(ParseCompiledDescription, StringOffsets) {
  const auto description =
      parse(DescriptionBytes().offsets({4, 0xFFFE, 0xFFFF, 1, 0, 3}).table("abc\0de\0"s));
  ASSERT_TRUE(description);
  EXPECT_EQ(description->string_at(0), "de");
  EXPECT_EQ(description->string_at(1), "");  // present and empty
  EXPECT_EQ(description->string_at(2), std::nullopt);
  EXPECT_EQ(description->string_at(3), "bc");  // from inside another value
  EXPECT_EQ(description->string_at(4), "abc");
  EXPECT_EQ(description->string_at(5), "");  // offset of a NUL
}

TEST(ParseCompiledDescription, NoOffsetsMeansNoTableIsRead) {
  // The table size is not 0 but no offset is declared: the file may end after the numbers.
  const std::string file = DescriptionBytes().numbers({80}).count(Count::table_size, 100).bytes();
  ScriptedSource source(file);
  const auto description = parse_compiled_description(source);
  ASSERT_TRUE(description);
  EXPECT_EQ(description->number("cols"), 80u);
  EXPECT_EQ(description->string("bell"), std::nullopt);
  EXPECT_EQ(source.position, file.size());
}

TEST(ParseCompiledDescription, MinusOneCountsAsZero) {
  for (const Count count : {Count::booleans, Count::numbers, Count::offsets, Count::table_size}) {
    SCOPED_TRACE(static_cast<int>(count));
    EXPECT_TRUE(parse(DescriptionBytes().count(count, -1)));
  }
  // A names size of -1 is 0, which is refused.
  EXPECT_FALSE(parse(DescriptionBytes().names("").count(Count::names_size, -1)));
}

TEST(ParseCompiledDescription, AcceptsCountsAtTheirLimits) {
  const auto description = parse(DescriptionBytes()
                                     .booleans(std::vector<std::uint8_t>(44, 1))
                                     .numbers(std::vector<std::uint32_t>(39, 7))
                                     .offsets(std::vector<std::uint16_t>(414, 0))
                                     .table("x\0"s));
  ASSERT_TRUE(description);
  EXPECT_TRUE(description->boolean("OTxr"));
  EXPECT_EQ(description->number("OTkn"), 7u);
  EXPECT_EQ(description->string("box1"), "x");
}

TEST(ParseCompiledDescription, Refusals) {
  const std::string valid = full_file().bytes();
  const std::pair<std::string_view, std::string> cases[] = {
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
  for (const auto& [what, bytes] : cases) {
    EXPECT_FALSE(parse_compiled_description(bytes)) << what;
    EXPECT_FALSE(parse_colour_capabilities(bytes)) << what;
  }
}

TEST(ParseCompiledDescription, RefusesEveryTruncation) {
  std::string file = full_file().trailing("").bytes();
  ASSERT_TRUE(parse_compiled_description(file));
  for (std::size_t size = 0; size < file.size(); ++size) {
    EXPECT_FALSE(parse_compiled_description(std::string_view(file).substr(0, size))) << size;
    EXPECT_FALSE(parse_colour_capabilities(std::string_view(file).substr(0, size))) << size;
  }
}

TEST(ParseCompiledDescription, AsksForNothingBeyondTheStringTable) {
  const DescriptionBytes file = full_file();
  const std::size_t needed =
      file.bytes().size() - std::string("extended section, never read").size();
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, SIZE_MAX}) {
    SCOPED_TRACE(chunk);
    ScriptedSource source(file.bytes(), chunk);
    ASSERT_TRUE(parse_compiled_description(source));
    EXPECT_EQ(source.position, needed);
    std::size_t asked_before = 0;
    for (const std::size_t request : source.requests) {
      EXPECT_GT(request, 0u);
      EXPECT_LE(request, needed - std::min(needed, asked_before));
      asked_before += std::min(request, chunk);
    }
  }
}

TEST(ParseCompiledDescription, ReadErrorFails) {
  const std::string file = full_file().bytes();
  for (const std::size_t fail_after : {std::size_t{0}, std::size_t{12}, std::size_t{40}}) {
    ScriptedSource source(file, 7, fail_after);
    EXPECT_FALSE(parse_compiled_description(source)) << fail_after;
    ScriptedSource colour_source(file, 7, fail_after);
    EXPECT_FALSE(parse_colour_capabilities(colour_source)) << fail_after;
  }
}

TEST(ParseCompiledDescription, SectionsLargerThanTheBuffer) {
  // Names and table both longer than the buffer, read in chunks that split everything.
  const std::string long_name(9000, 'n');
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
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->names, (std::vector<std::string>{long_name, "short"}));
  EXPECT_EQ(whole->string_at(0), std::string(100, 'v'));
  EXPECT_EQ(whole->string_at(1), std::string(999, 'v'));
  EXPECT_EQ(whole->string_at(2), std::string(19898, 'v'));
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{4097}, std::size_t{8191}}) {
    ScriptedSource source(file, chunk);
    const auto chunked = parse_compiled_description(source);
    ASSERT_TRUE(chunked) << chunk;
    EXPECT_TRUE(*chunked == *whole) << chunk;
    for (const std::size_t request : source.requests) {
      EXPECT_LE(request, k_description_buffer_size);
    }
  }
}

// Compares with a file of the machine's terminal database.
TEST(ParseCompiledDescription, RealFileReadInSmallPieces) {
  const std::string file = read_file("/lib/terminfo/x/xterm-256color");
  if (file.empty()) {
    HWSUITE_SKIP_UNLESS_CI("this machine has no /lib/terminfo/x/xterm-256color");
  }
  const auto whole = parse_compiled_description(file);
  ASSERT_TRUE(whole);
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
    ScriptedSource source(file, chunk);
    const auto chunked = parse_compiled_description(source);
    ASSERT_TRUE(chunked);
    EXPECT_TRUE(*chunked == *whole) << chunk;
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

std::vector<std::uint32_t> colors_number(std::uint32_t colors) {
  std::vector<std::uint32_t> numbers(14, 0xFFFFFFFF);
  numbers[0] = 80;
  numbers[13] = colors;
  return numbers;
}

TEST(ParseColourCapabilities, TakesEachCapabilityFromItsPosition) {
  const std::string table = "<af>\0<ab>\0<sgr>\0<op>\0"s;
  std::vector<std::uint16_t> before_setab = colour_offsets(0, 0, 0, 0, 0);
  before_setab.resize(360);
  const struct {
    const char* what;
    DescriptionBytes file;
    ColourCapabilities expected;
  } cases[] = {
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto capabilities = parse_colour_capabilities(c.file.bytes());
    ASSERT_TRUE(capabilities);
    EXPECT_TRUE(*capabilities == c.expected);
    // The whole description has the same values.
    const auto description = parse(c.file);
    ASSERT_TRUE(description);
    EXPECT_TRUE(colour_capabilities(*description) == c.expected);
  }
}

TEST(ParseColourCapabilities, AgreesWithTheWholeDescription) {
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
  for (const char* path : {"/lib/terminfo/x/xterm-256color", "/lib/terminfo/l/linux"}) {
    if (std::string file = read_file(path); !file.empty()) {
      files.push_back(std::move(file));
    }
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file.substr(12, 20));
    const auto description = parse_compiled_description(file);
    ASSERT_TRUE(description);
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{4097}, SIZE_MAX}) {
      ScriptedSource source(file, chunk);
      const auto capabilities = parse_colour_capabilities(source);
      ASSERT_TRUE(capabilities) << chunk;
      EXPECT_TRUE(*capabilities == colour_capabilities(*description)) << chunk;
    }
  }
}

}  // namespace
}  // namespace hwsuite
