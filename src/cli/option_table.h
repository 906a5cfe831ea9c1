#pragma once
// The option table: every option of the command line, in the order of the usage text and of
// the repetition check.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace hwsuite {

enum class OptionKind : std::uint8_t {
  flag,          // no value, at most once
  single_value,  // exactly one value, at most once
  multi_value,   // one value per occurrence, any number of times
};

struct OptionSpec {
  std::string_view short_name;   // empty, or one character
  std::string_view long_name;    // empty, or at least two characters
  std::string_view hint;         // placeholder for the value; empty for flags
  std::string_view description;  // may hold line feeds
  OptionKind kind = OptionKind::flag;
  bool gated = false;  // accepted only when unstable options are allowed

  // The long name when there is one, else the short name.
  constexpr std::string_view main_name() const {
    return long_name.empty() ? short_name : long_name;
  }
};

inline constexpr std::size_t k_listed_option_count = 23;

// The listed options followed by the hidden "nocapture" entry, which is parsed but never
// shown in the usage text.
extern const std::array<OptionSpec, k_listed_option_count + 1> k_parse_table;

// The 23 listed options, in order.
inline std::span<const OptionSpec> option_table() {
  return std::span<const OptionSpec>(k_parse_table).first(k_listed_option_count);
}

}  // namespace hwsuite
