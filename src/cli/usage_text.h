#pragma once
// The usage text: a header, the option list laid out from an option table, and a fixed trailer.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.h"

namespace hwsuite {

// Every description row starts in this column (counted from 0), after the names and the hint.
inline constexpr std::size_t k_description_column = 24;

// A description row holds at most this many bytes, unless it is a single longer word.
inline constexpr std::size_t k_description_width = 54;

// The complete usage text for `program`, the first process argument as passed (the caller
// passes "..." when the process got no argument at all). Ends with a line feed.
std::string usage_text(std::string_view program);

// One row per entry of `table`, in order, each followed by a line feed. When no entry of
// `table` has a short name, the short-name column is left out altogether.
std::string option_rows(std::span<const OptionSpec> table);

// The rows of `description`: each line (split at line feeds) is split into words at any run of
// whitespace (ASCII and the other Unicode whitespace characters, as UTF-8), and the words are
// packed greedily into rows of at most k_description_width bytes joined by single spaces. A
// word longer than that stands alone on its row. A line without words yields no row.
std::vector<std::string> description_rows(std::string_view description);

}  // namespace hwsuite
