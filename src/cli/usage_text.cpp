#include "cli/usage_text.h"

#include <algorithm>

namespace hwsuite {

namespace {

// The line breaks below are part of the text: the trailer is printed as written, not
// re-wrapped. In the last block the " - " of the longest marker sits one column further right
// than that of the first two entries, and the fourth entry follows the longest one.
constexpr std::string_view k_trailer =
    "The FILTER string is tested against the name of all tests, and only the tests\n"
    "whose names contain the filter are run. Several filter strings may be passed;\n"
    "a test then runs when its name matches any one of them.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag when running tests (set it to 1).\n"
    "\n"
    "By default, the tests are run in alphabetical order. The --shuffle flag\n"
    "runs them in random order instead. Passing the generated \"shuffle seed\"\n"
    "to --shuffle-seed runs the tests in the same order again. Neither\n"
    "--shuffle nor --shuffle-seed affects whether the tests are run in\n"
    "parallel.\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n"
    "This can be overridden with the --no-capture flag to a value other than \"0\".\n"
    "Logging is not captured by default.\n"
    "\n"
    "Test Attributes:\n"
    "\n"
    "    `HW_TEST(name)`                       - Declares a test function; it takes no\n"
    "                                            arguments.\n"
    "    `HW_BENCH(name, bench)`               - Declares a benchmark function; it takes one\n"
    "                                            argument, the measuring object through\n"
    "                                            which it times its body.\n"
    "    `HW_TEST_SHOULD_FAIL(name, \"message\")` - Declares a test that passes only if its\n"
    "                                             code fails (an assertion failure or an\n"
    "                                             explicit failure). The \"message\" is\n"
    "                                             optional; when given, the failure text\n"
    "                                             must contain it.\n"
    "    `HW_TEST_IGNORED(name)`                - Declares a test that normal runs ignore;\n"
    "                                             --ignored or --include-ignored runs it.\n";

// The byte length of the whitespace character that starts at `text[at]`, or 0 when none does.
// Besides the ASCII ones (tab, line feed, vertical tab, form feed, carriage return, space),
// these are the Unicode whitespace characters in their UTF-8 forms.
std::size_t whitespace_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t offset) -> unsigned {
    return at + offset < text.size() ? static_cast<unsigned char>(text[at + offset]) : 0x100U;
  };
  const unsigned first = byte(0);
  if (first == 0x20 || (first >= 0x09 && first <= 0x0D)) {
    return 1;
  }
  const unsigned second = byte(1);
  if (first == 0xC2) {  // U+0085 next line, U+00A0 no-break space
    return second == 0x85 || second == 0xA0 ? 2 : 0;
  }
  const unsigned third = byte(2);
  if (first == 0xE1) {  // U+1680 ogham space mark
    return second == 0x9A && third == 0x80 ? 3 : 0;
  }
  if (first == 0xE2 && second == 0x80) {
    // U+2000 to U+200A spaces, U+2028 line and U+2029 paragraph separators, U+202F narrow
    // no-break space.
    const bool space =
        (third >= 0x80 && third <= 0x8A) || third == 0xA8 || third == 0xA9 || third == 0xAF;
    return space ? 3 : 0;
  }
  if (first == 0xE2 && second == 0x81) {  // U+205F medium mathematical space
    return third == 0x9F ? 3 : 0;
  }
  if (first == 0xE3) {  // U+3000 ideographic space
    return second == 0x80 && third == 0x80 ? 3 : 0;
  }
  return 0;
}

// Packs the words of one line into `rows`. The line break and a carriage return before it are
// whitespace, so they separate words like any other and leave no trace.
void pack_line(std::string_view line, std::vector<std::string>& rows) {
  std::string row;
  std::size_t at = 0;
  while (at < line.size()) {
    if (const std::size_t skip = whitespace_length(line, at); skip != 0) {
      at += skip;
      continue;
    }
    const std::size_t start = at;
    while (at < line.size() && whitespace_length(line, at) == 0) {
      ++at;
    }
    const std::string_view word = line.substr(start, at - start);
    if (row.empty()) {
      row = word;
    } else if (row.size() + 1 + word.size() <= k_description_width) {
      row += ' ';
      row += word;
    } else {
      rows.push_back(std::move(row));
      row = word;
    }
  }
  if (!row.empty()) {
    rows.push_back(std::move(row));
  }
}

std::string option_row(const OptionSpec& spec, bool table_has_short_names) {
  std::string row(4, ' ');
  if (!spec.short_name.empty()) {
    row += '-';
    row += spec.short_name;
    row += spec.long_name.empty() ? " " : ", ";
  } else if (table_has_short_names) {
    row += "    ";
  }
  if (!spec.long_name.empty()) {
    row += "--";
    row += spec.long_name;
    row += ' ';
  }
  row += spec.hint;
  if (row.size() < k_description_column) {
    row.resize(k_description_column, ' ');
  } else {
    // The left part keeps its trailing space; the description starts on the next line.
    row += '\n';
    row.append(k_description_column, ' ');
  }
  const std::vector<std::string> rows = description_rows(spec.description);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i != 0) {
      row += '\n';
      row.append(k_description_column, ' ');
    }
    row += rows[i];
  }
  return row;
}

}  // namespace

std::vector<std::string> description_rows(std::string_view description) {
  std::vector<std::string> rows;
  // Whitespace at both ends of the whole description produces no word, so it needs no trimming.
  while (true) {
    const std::size_t end = description.find('\n');
    pack_line(description.substr(0, end), rows);
    if (end == std::string_view::npos) {
      break;
    }
    description.remove_prefix(end + 1);
  }
  return rows;
}

std::string option_rows(std::span<const OptionSpec> table) {
  const bool table_has_short_names = std::any_of(
      table.begin(), table.end(), [](const OptionSpec& spec) { return !spec.short_name.empty(); });
  std::string text;
  for (const OptionSpec& spec : table) {
    text += option_row(spec, table_has_short_names);
    text += '\n';
  }
  return text;
}

std::string usage_text(std::string_view program) {
  std::string text = "Usage: ";
  text += program;
  text += " [OPTIONS] [FILTERS...]\n\nOptions:\n";
  text += option_rows(option_table());
  text += "\n\n";
  text += k_trailer;
  return text;
}

}  // namespace hwsuite
