/*
 * Tests the usage text by comparing it whole with a golden file and by checking its layout rules
 * on the real text. It then drives description_rows and option_rows with tables of small cases.
 * option_list_lines cuts the option list out of the real text, and left_part_alone separates lines
 * holding only names and hint from lines carrying description words; most layout tests combine the
 * two. The tables at the end build their own OptionSpec entries, so the layout rules are also
 * checked apart from the real option table.
 */
#include "cli/usage_text.h"

#include <hwsuite/hwsuite.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace hwsuite {
namespace {

HW_SUITE(cli::usage_text);

// getline drops each line feed, so a final line feed adds no empty element, while a blank line
// inside the text becomes an empty string.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The path is taken relative to this source file, not the working directory. Binary mode keeps the
// bytes unchanged for an exact comparison, and if the file does not open, the check reports the
// path.
std::string read_golden(const char* name) {
  const auto path = std::filesystem::path(__FILE__).parent_path() / "../../tests/golden" / name;
  std::ifstream file(path, std::ios::binary);
  HW_CHECK(file.is_open(), path.string());
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The option list of the real usage text, one string per printed line.
std::vector<std::string> option_list_lines() {
  const std::string text = usage_text("./suite");
  const std::string start = "\n\nOptions:\n";
  const std::size_t begin = text.find(start) + start.size();
  // Each row ends with a line feed and two more follow the list, so the first "\n\n\n" starts at
  // the last row's line feed; end + 1 keeps that line feed.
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
  // A line of exactly 24 bytes is a left part whose trailing space sits in column 23, as in "
  // --abcdefghijklmnopq ". A longer line with a non-space there is a long left part, such as "
  // --include-ignored " with 'e' in column 23.
  return line.size() == k_column || (line.size() > last && line[last] != ' ');
}

// On a miss, it records a failure naming the entry and still returns the first entry, so the
// caller gets a valid reference.
const OptionSpec& real_entry(std::string_view long_name) {
  for (const OptionSpec& option : option_table()) {
    if (option.long_name == long_name) {
      return option;
    }
  }
  report_failure(__FILE__, __LINE__, ("no entry " + std::string(long_name)).c_str(), false);
  return option_table().front();
}

HW_TEST(matches_golden_file) { HW_CHECK_EQ(usage_text("./suite"), read_golden("usage.txt")); }

HW_TEST(header_keeps_program_name_as_passed) {
  // The names include one with a space, the "..." used when there is no argument, and an empty
  // one.
  for (const char* program : {"./suite", "/opt/rig/bin/hw suite", "...", ""}) {
    HW_CAPTURE(program);
    const std::string text = usage_text(program);
    HW_CHECK_EQ(text.substr(0, text.find("Options:")),
                "Usage: " + std::string(program) + " [OPTIONS] [FILTERS...]\n\n");
  }
}

HW_TEST(option_list_leaves_out_hidden_entry_and_blank_lines) {
  const std::string text = usage_text("./suite");
  // The search also covers the trailer, whose "--no-capture" does not match because of its hyphen.
  HW_CHECK_EQ(text.find("nocapture"), std::string::npos);
  for (const std::string& line : option_list_lines()) {
    // Empty lines also have no non-space character, so they fail here as well.
    HW_CHECK_NE(line.find_first_not_of(' '), std::string::npos, "blank line in the option list");
  }
  // "    -Z unstable-options" is 4 + 3 + 16 = 23 bytes, so one space pads it, and the second
  // description line starts at column 24.
  HW_CHECK_NE(text.find("\n    -Z unstable-options Enable nightly-only flags:\n"
                        "                        unstable-options = Allow use of experimental "
                        "features\n"),
              std::string::npos);
  HW_CHECK_NE(text.find("\n    -h, --help          Display this message\n"), std::string::npos);
}

HW_TEST(long_left_parts_put_description_on_next_line) {
  std::set<std::string> alone;
  for (const std::string& line : option_list_lines()) {
    if (left_part_alone(line)) {
      alone.insert(line);
    }
  }
  // Because the real table has short names, long-only entries start with eight spaces;
  // "--include-ignored " then makes 8 + 2 + 15 + 1 = 26 bytes. Flags keep their trailing space,
  // and hinted entries end with the hint.
  const std::set<std::string> expected = {
      "        --include-ignored ",        "        --force-run-in-process ",
      "        --exclude-should-panic ",   "        --test-threads n_threads",
      "        --color auto|always|never", "        --format pretty|terse|json|junit",
      "        --shuffle-seed SEED",
  };
  HW_CHECK_EQ(alone, expected);
}

HW_TEST(description_rows_fit_their_column) {
  for (const std::string& line : option_list_lines()) {
    HW_CAPTURE(line);
    // Left parts are padded to column 24 or run past it, and continuation rows are indented to it.
    HW_ASSERT_GE(line.size(), k_column);
    if (left_part_alone(line)) {
      continue;
    }
    const std::string row = line.substr(k_column);
    HW_CHECK_NE(row.front(), ' ');
    // A row may pass 54 bytes only when it is a single word.
    HW_CHECK(row.size() <= k_width || row.find(' ') == std::string::npos);
  }
}

HW_TEST(choice_descriptions_keep_one_row_per_stored_line) {
  // Runs of spaces collapse, so "auto   =" becomes "auto =". That line breaks because "auto =
  // colorize if stdout is a tty and tests are run" is 52 bytes, and adding " on" would make 55.
  HW_CHECK_EQ(description_rows(real_entry("color").description),
              (std::vector<std::string>{
                  "Configure coloring of output:",
                  "auto = colorize if stdout is a tty and tests are run",
                  "on serially (default);",
                  "always = always colorize output;",
                  "never = never colorize output;",
              }));
  HW_CHECK_EQ(description_rows(real_entry("format").description),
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
HW_TEST(test_attribute_entries_align) {
  const std::string text = usage_text("./suite");
  const std::string heading = "Test Attributes:\n\n";
  const std::vector<std::string> lines =
      split_lines(text.substr(text.find(heading) + heading.size()));
  std::vector<std::size_t> dash_columns;
  std::size_t explanation_column = 0;
  for (const std::string& line : lines) {
    HW_CAPTURE(line);
    // A line opening with four spaces and a backtick starts an entry; any other line continues the
    // entry before it.
    if (line.rfind("    `", 0) == 0) {
      const std::size_t dash = line.find(" - ");
      HW_ASSERT_NE(dash, std::string::npos);
      // Searching from 5 skips the opening backtick at index 4.
      const std::size_t marker_end = line.find('`', 5) + 1;
      HW_CHECK_EQ(line.find_first_not_of(' ', marker_end), dash + 1, "only padding before \" - \"");
      dash_columns.push_back(dash);
      explanation_column = dash + 3;
    } else {
      // A continuation line before any entry fails here, since the column is still 0.
      HW_ASSERT_NE(explanation_column, 0U);
      HW_CHECK_EQ(line.find_first_not_of(' '), explanation_column);
    }
  }
  HW_ASSERT_EQ(dash_columns.size(), 4U);
  // The longest marker is 38 bytes, so with the indent it fills columns 4 to 41 and its " - "
  // starts at 42; the first two entries use 41.
  const std::size_t longest =
      4 + std::string_view("`HW_TEST_SHOULD_FAIL(name, \"message\")`").size();
  HW_CHECK_EQ(dash_columns, (std::vector<std::size_t>{longest - 1, longest - 1, longest, longest}));
}

// 55 is one byte over the width. 49 bytes, a space and four more give exactly 54.
const std::string long_word_55(55, 'x');
const std::string word_49(49, 'a');

struct DescriptionCase {
  const char* name;
  std::string description;
  std::vector<std::string> rows;
};
// In the truncated case, the final two bytes begin a whitespace pattern, but the text ends there,
// so they stay in the word. In greedy packing, the first row is 53 bytes, and " running" would
// bring it to 61.
const DescriptionCase description_cases[] = {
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
    {"long word stands alone", "a " + long_word_55 + " b", {"a", long_word_55, "b"}},
    {"long word first", long_word_55 + " b", {long_word_55, "b"}},
    {"greedy packing",
     "the quick brown fox jumps over the lazy dog and keeps running far away from here",
     {"the quick brown fox jumps over the lazy dog and keeps", "running far away from here"}},
};

HW_TEST_EACH(description_rows_splits_and_packs, description_cases, c) {
  HW_CHECK_EQ(description_rows(c.description), c.rows);
}

const std::string k_indent(k_column, ' ');
const std::string long_word_60(60, 'y');
// The 60-byte word is over 54, so it stands alone on its row.
const std::string long_description_60 = "Run " + long_word_60 + " and not ignored tests";

struct OptionRowsCase {
  const char* name;
  std::vector<OptionSpec> table;
  std::string rows;
};
// A 16-letter long name gives 4 + 2 + 16 + 1 = 23 bytes, padded by one space. A 17-letter name
// reaches 24 and moves the description down. In the first case, the table has short names, so the
// logfile row gains four spaces.
const OptionRowsCase option_rows_cases[] = {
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
     "    --abcdefghijklmnopq \n" + k_indent + "Below\n"},
    {"rows of a description share its column",
     {{"", "color", "auto|never", "Choose:\nauto  = guess;\nnever = plain", OptionKind::flag,
       false}},
     "    --color auto|never  Choose:\n" + k_indent + "auto = guess;\n" + k_indent +
         "never = plain\n"},
    {"no short-name column, and a long word gets its own row",
     {{"", "include-ignored", "", long_description_60, OptionKind::flag, false},
      {"", "shuffle-seed", "SEED", "Seed", OptionKind::single_value, false}},
     "    --include-ignored   Run\n" + k_indent + long_word_60 + "\n" + k_indent +
         "and not ignored tests\n"
         "    --shuffle-seed SEED Seed\n"},
    {"left part of 24 or more moves the description down, trailing space kept",
     {{"", "include-ignored", "WHICH", long_description_60, OptionKind::flag, false},
      {"q", "quiet-and-verbose", "", "Both", OptionKind::flag, false}},
     "        --include-ignored WHICH\n" + k_indent + "Run\n" + k_indent + long_word_60 + "\n" +
         k_indent +
         "and not ignored tests\n"
         "    -q, --quiet-and-verbose \n" +
         k_indent + "Both\n"},
    {"empty description leaves the padding",
     {{"", "bare", "", "", OptionKind::flag, false}},
     "    --bare              \n"},
    {"empty table", {}, ""},
};

HW_TEST_EACH(option_rows_lays_out_names_hint_and_description, option_rows_cases, c) {
  HW_CHECK_EQ(option_rows(c.table), c.rows);
}

}  // namespace
}  // namespace hwsuite
