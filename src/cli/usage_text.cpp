#include "cli/usage_text.h"

#include <algorithm>
#include <array>
#include <utility>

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
constexpr std::size_t whitespace_length(std::string_view text, std::size_t at) {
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

// Calls `row_word(word, starts_row)` for each word of one line, in order; `row_length` is the
// length of the row being filled (0 before the first word of the description). The line break
// and a carriage return before it are whitespace, so they separate words like any other and
// leave no trace.
template <typename RowWord>
constexpr void pack_line(std::string_view line, std::size_t& row_length, bool& line_started,
                         RowWord&& row_word) {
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
    if (line_started && row_length + 1 + word.size() <= k_description_width) {
      row_word(word, false);
      row_length += 1 + word.size();
    } else {
      row_word(word, true);
      row_length = word.size();
      line_started = true;
    }
  }
}

// The words of `description` packed into rows, each line of it separately (see
// description_rows).
template <typename RowWord>
constexpr void pack_description(std::string_view description, RowWord&& row_word) {
  // Whitespace at both ends of the whole description produces no word, so it needs no trimming.
  while (true) {
    const std::size_t end = description.find('\n');
    std::size_t row_length = 0;
    bool line_started = false;
    pack_line(description.substr(0, end), row_length, line_started, row_word);
    if (end == std::string_view::npos) {
      break;
    }
    description.remove_prefix(end + 1);
  }
}

// Text sinks for the option rows: a string at run time; when the program is compiled, a count
// of the bytes and then a fixed array of them.
class StringOut {
 public:
  void put(std::string_view text) { text_ += text; }
  void put(std::size_t count, char c) { text_.append(count, c); }
  std::size_t size() const { return text_.size(); }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

class CountOut {
 public:
  constexpr void put(std::string_view text) { size_ += text.size(); }
  constexpr void put(std::size_t count, char) { size_ += count; }
  constexpr std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

template <std::size_t N>
class ArrayOut {
 public:
  constexpr void put(std::string_view text) {
    for (const char c : text) {
      bytes_[size_++] = c;
    }
  }
  constexpr void put(std::size_t count, char c) {
    for (std::size_t i = 0; i < count; ++i) {
      bytes_[size_++] = c;
    }
  }
  constexpr std::size_t size() const { return size_; }
  constexpr const std::array<char, N>& bytes() const { return bytes_; }

 private:
  std::array<char, N> bytes_{};
  std::size_t size_ = 0;
};

template <typename Out>
constexpr void put_option_row(const OptionSpec& option, bool table_has_short_names, Out& out) {
  const std::size_t row_start = out.size();
  out.put(4, ' ');
  if (!option.short_name.empty()) {
    out.put("-");
    out.put(option.short_name);
    out.put(option.long_name.empty() ? " " : ", ");
  } else if (table_has_short_names) {
    out.put(4, ' ');
  }
  if (!option.long_name.empty()) {
    out.put("--");
    out.put(option.long_name);
    out.put(" ");
  }
  out.put(option.hint);
  const std::size_t left = out.size() - row_start;
  if (left < k_description_column) {
    out.put(k_description_column - left, ' ');
  } else {
    // The left part keeps its trailing space; the description starts on the next line.
    out.put("\n");
    out.put(k_description_column, ' ');
  }
  bool first_row = true;
  pack_description(option.description, [&](std::string_view word, bool starts_row) {
    if (!starts_row) {
      out.put(" ");
    } else if (!first_row) {
      out.put("\n");
      out.put(k_description_column, ' ');
    }
    first_row = false;
    out.put(word);
  });
}

template <typename Out>
constexpr void put_option_rows(std::span<const OptionSpec> table, Out& out) {
  const bool table_has_short_names =
      std::any_of(table.begin(), table.end(),
                  [](const OptionSpec& option) { return !option.short_name.empty(); });
  for (const OptionSpec& option : table) {
    put_option_row(option, table_has_short_names, out);
    out.put("\n");
  }
}

// The option list of the usage text is laid out once, when the program is compiled: help is
// then a copy, not a few hundred thousand instructions of word wrapping.
constexpr std::size_t k_option_list_size = [] {
  CountOut out;
  put_option_rows(option_table(), out);
  return out.size();
}();
constexpr ArrayOut<k_option_list_size> k_option_list_bytes = [] {
  ArrayOut<k_option_list_size> out;
  put_option_rows(option_table(), out);
  return out;
}();
constexpr std::string_view k_option_list(k_option_list_bytes.bytes().data(), k_option_list_size);

constexpr std::string_view k_usage_start = "Usage: ";
constexpr std::string_view k_usage_header_end = " [OPTIONS] [FILTERS...]\n\nOptions:\n";
constexpr std::string_view k_option_list_end = "\n\n";

}  // namespace

std::vector<std::string> description_rows(std::string_view description) {
  std::vector<std::string> rows;
  pack_description(description, [&](std::string_view word, bool starts_row) {
    if (starts_row) {
      rows.emplace_back(word);
    } else {
      rows.back() += ' ';
      rows.back() += word;
    }
  });
  return rows;
}

std::string option_rows(std::span<const OptionSpec> table) {
  StringOut out;
  put_option_rows(table, out);
  return out.take();
}

std::string usage_text(std::string_view program) {
  std::string text;
  text.reserve(k_usage_start.size() + program.size() + k_usage_header_end.size() +
               k_option_list.size() + k_option_list_end.size() + k_trailer.size());
  text += k_usage_start;
  text += program;
  text += k_usage_header_end;
  text += k_option_list;
  text += k_option_list_end;
  text += k_trailer;
  return text;
}

}  // namespace hwsuite
