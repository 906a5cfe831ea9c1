#include "cli/usage_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace hwsuite {
namespace {

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

std::string read_golden(const char* name) {
  const auto path = std::filesystem::path(__FILE__).parent_path() / "../../tests/golden" / name;
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << path;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The option list of the real usage text, one string per printed line.
std::vector<std::string> option_list_lines() {
  const std::string text = usage_text("./suite");
  const std::string start = "\n\nOptions:\n";
  const std::size_t begin = text.find(start) + start.size();
  const std::size_t end = text.find("\n\n\n", begin);
  return split_lines(text.substr(begin, end + 1 - begin));
}

// Descriptions start at column 24 and wrap at 54 bytes, written out here so that the layout
// is checked against the numbers rather than against the constants the code uses.
constexpr std::size_t k_column = 24;
constexpr std::size_t k_width = 54;

// Whether `line` of the option list holds only a left part of 24 bytes or more: a padded left
// part always has a space in column 23 and a description after it.
bool left_part_alone(const std::string& line) {
  const std::size_t last = k_column - 1;
  return line.size() == k_column || (line.size() > last && line[last] != ' ');
}

const OptionSpec& real_entry(std::string_view long_name) {
  for (const OptionSpec& option : option_table()) {
    if (option.long_name == long_name) {
      return option;
    }
  }
  ADD_FAILURE() << "no entry " << long_name;
  return option_table().front();
}

TEST(UsageText, MatchesGoldenFile) { EXPECT_EQ(usage_text("./suite"), read_golden("usage.txt")); }

TEST(UsageText, HeaderKeepsProgramNameAsPassed) {
  for (const char* program : {"./suite", "/opt/rig/bin/hw suite", "...", ""}) {
    SCOPED_TRACE(program);
    const std::string text = usage_text(program);
    EXPECT_EQ(text.substr(0, text.find("Options:")),
              "Usage: " + std::string(program) + " [OPTIONS] [FILTERS...]\n\n");
  }
}

TEST(UsageText, OptionListLeavesOutHiddenEntryAndBlankLines) {
  const std::string text = usage_text("./suite");
  EXPECT_EQ(text.find("nocapture"), std::string::npos);
  for (const std::string& line : option_list_lines()) {
    EXPECT_NE(line.find_first_not_of(' '), std::string::npos) << "blank line in the option list";
  }
  EXPECT_NE(text.find("\n    -Z unstable-options Enable nightly-only flags:\n"
                      "                        unstable-options = Allow use of experimental "
                      "features\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n    -h, --help          Display this message\n"), std::string::npos);
}

TEST(UsageText, LongLeftPartsPutDescriptionOnNextLine) {
  std::set<std::string> alone;
  for (const std::string& line : option_list_lines()) {
    if (left_part_alone(line)) {
      alone.insert(line);
    }
  }
  const std::set<std::string> expected = {
      "        --include-ignored ",        "        --force-run-in-process ",
      "        --exclude-should-panic ",   "        --test-threads n_threads",
      "        --color auto|always|never", "        --format pretty|terse|json|junit",
      "        --shuffle-seed SEED",
  };
  EXPECT_EQ(alone, expected);
}

TEST(UsageText, DescriptionRowsFitTheirColumn) {
  for (const std::string& line : option_list_lines()) {
    SCOPED_TRACE(line);
    ASSERT_GE(line.size(), k_column);
    if (left_part_alone(line)) {
      continue;
    }
    const std::string row = line.substr(k_column);
    EXPECT_NE(row.front(), ' ');
    EXPECT_TRUE(row.size() <= k_width || row.find(' ') == std::string::npos);
  }
}

TEST(UsageText, ChoiceDescriptionsKeepOneRowPerStoredLine) {
  EXPECT_EQ(description_rows(real_entry("color").description),
            (std::vector<std::string>{
                "Configure coloring of output:",
                "auto = colorize if stdout is a tty and tests are run",
                "on serially (default);",
                "always = always colorize output;",
                "never = never colorize output;",
            }));
  EXPECT_EQ(description_rows(real_entry("format").description),
            (std::vector<std::string>{
                "Configure formatting of output:",
                "pretty = Print verbose output;",
                "terse = Display one character per test;",
                "json = Output a json document;",
                "junit = Output a JUnit document",
            }));
}

// Every entry of the last trailer block puts " - " right after its padded marker, and its
// further lines start under the first line's explanation.
TEST(UsageText, TestAttributeEntriesAlign) {
  const std::string text = usage_text("./suite");
  const std::string heading = "Test Attributes:\n\n";
  const std::vector<std::string> lines =
      split_lines(text.substr(text.find(heading) + heading.size()));
  std::vector<std::size_t> dash_columns;
  std::size_t explanation_column = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    if (line.rfind("    `", 0) == 0) {
      const std::size_t dash = line.find(" - ");
      ASSERT_NE(dash, std::string::npos);
      const std::size_t marker_end = line.find('`', 5) + 1;
      EXPECT_EQ(line.find_first_not_of(' ', marker_end), dash + 1) << "only padding before \" - \"";
      dash_columns.push_back(dash);
      explanation_column = dash + 3;
    } else {
      ASSERT_NE(explanation_column, 0U);
      EXPECT_EQ(line.find_first_not_of(' '), explanation_column);
    }
  }
  ASSERT_EQ(dash_columns.size(), 4U);
  const std::size_t longest =
      4 + std::string_view("`HW_TEST_SHOULD_FAIL(name, \"message\")`").size();
  EXPECT_EQ(dash_columns, (std::vector<std::size_t>{longest - 1, longest - 1, longest, longest}));
}

TEST(DescriptionRows, SplitsAndPacks) {
  const std::string long_word(55, 'x');
  const std::string word_49(49, 'a');
  struct Case {
    const char* name;
    std::string description;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"only whitespace and line feeds", " \t\n\n  \r\n ", {}},
      {"collapses runs", "  one   two\tthree  ", {"one two three"}},
      {"blank lines and indentation vanish",
       "\n  First line\n\n      indented    words\n\n\n   last  \n",
       {"First line", "indented words", "last"}},
      {"carriage return before line feed", "one\r\ntwo\r\n\r\nthree", {"one", "two", "three"}},
      {"other ASCII whitespace splits words", "a\tb\vc\fd\re", {"a b c d e"}},
      {"Unicode whitespace splits words", "a\u00a0b\u3000c\u2028d\u0085e\u2009f", {"a b c d e f"}},
      {"other UTF-8 stays inside words", "caf\u00e9 \u00a9\u2030", {"caf\u00e9 \u00a9\u2030"}},
      {"truncated sequences stay inside words", "a \xE2\x80", {"a \xE2\x80"}},
      {"row of exactly 54", word_49 + " bbbb", {word_49 + " bbbb"}},
      {"row of 55 breaks", word_49 + " bbbbb", {word_49, "bbbbb"}},
      {"long word stands alone", "a " + long_word + " b", {"a", long_word, "b"}},
      {"long word first", long_word + " b", {long_word, "b"}},
      {"greedy packing",
       "the quick brown fox jumps over the lazy dog and keeps running far away from here",
       {"the quick brown fox jumps over the lazy dog and keeps", "running far away from here"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(description_rows(c.description), c.rows);
  }
}

TEST(OptionRows, LaysOutNamesHintAndDescription) {
  const std::string indent(k_column, ' ');
  const std::string long_word(60, 'y');
  const std::string long_description = "Run " + long_word + " and not ignored tests";
  struct Case {
    const char* name;
    std::vector<OptionSpec> table;
    std::string rows;
  };
  const Case cases[] = {
      {"short and long name, short only, long only",
       {{"h", "help", "", "Show help", OptionKind::flag, false},
        {"Z", "", "unstable-options", "Enable flags", OptionKind::single_value, false},
        {"", "logfile", "PATH", "Write logs", OptionKind::single_value, false}},
       "    -h, --help          Show help\n"
       "    -Z unstable-options Enable flags\n"
       "        --logfile PATH  Write logs\n"},
      {"short name only without a hint",
       {{"x", "", "", "Cross", OptionKind::flag, false}},
       "    -x                  Cross\n"},
      {"no short names: no short-name column",
       {{"", "exact", "", "Match exactly", OptionKind::flag, false},
        {"", "skip", "FILTER", "Skip tests", OptionKind::multi_value, false}},
       "    --exact             Match exactly\n"
       "    --skip FILTER       Skip tests\n"},
      {"left part of 23 is padded by one space",
       {{"", "abcdefghijklmnop", "", "Fits", OptionKind::flag, false}},
       "    --abcdefghijklmnop  Fits\n"},
      {"left part of 24 moves the description down",
       {{"", "abcdefghijklmnopq", "", "Below", OptionKind::flag, false}},
       "    --abcdefghijklmnopq \n" + indent + "Below\n"},
      {"rows of a description share its column",
       {{"", "color", "auto|never", "Choose:\nauto  = guess;\nnever = plain", OptionKind::flag,
         false}},
       "    --color auto|never  Choose:\n" + indent + "auto = guess;\n" + indent +
           "never = plain\n"},
      {"no short-name column; a long word gets its own row",
       {{"", "include-ignored", "", long_description, OptionKind::flag, false},
        {"", "shuffle-seed", "SEED", "Seed", OptionKind::single_value, false}},
       "    --include-ignored   Run\n" + indent + long_word + "\n" + indent +
           "and not ignored tests\n"
           "    --shuffle-seed SEED Seed\n"},
      {"left part of 24 or more moves the description down, trailing space kept",
       {{"", "include-ignored", "WHICH", long_description, OptionKind::flag, false},
        {"q", "quiet-and-verbose", "", "Both", OptionKind::flag, false}},
       "        --include-ignored WHICH\n" + indent + "Run\n" + indent + long_word + "\n" + indent +
           "and not ignored tests\n"
           "    -q, --quiet-and-verbose \n" +
           indent + "Both\n"},
      {"empty description leaves the padding",
       {{"", "bare", "", "", OptionKind::flag, false}},
       "    --bare              \n"},
      {"empty table", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(option_rows(c.table), c.rows);
  }
}

}  // namespace
}  // namespace hwsuite
