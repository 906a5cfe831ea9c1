#pragma once
// TerminalDescription: a terminal's names and its capabilities by name; DescriptionError.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/capability_names.h"

namespace hwsuite {

// Why no description could be read. The caller writes plain output in every case.
enum class DescriptionError : std::uint8_t {
  no_terminal_name,  // TERM absent or not UTF-8
  not_found,         // no description file
  io_failure,        // the file found cannot be opened
  malformed,         // the file cannot be read as a compiled description
};

// Capabilities are stored by their position in the standard tables; lookups by name
// (capname, or the long name for the 124 strings that are keyed so) go through the
// capability name tables.
class TerminalDescription {
 public:
  // The terminal's names in file order; an empty piece of the names section gives an empty
  // name.
  std::vector<std::string> names;

  // Whether the boolean capability `name` is on.
  bool boolean(std::string_view name) const;
  // The numeric capability `name`, when present.
  std::optional<std::uint32_t> number(std::string_view name) const;
  // The string capability `name`, without its terminating NUL, when present (maybe empty).
  std::optional<std::string_view> string(std::string_view name) const;

  // The same by standard position; `index` must be below the count of its type.
  bool boolean_at(std::size_t index) const;
  std::optional<std::uint32_t> number_at(std::size_t index) const;
  std::optional<std::string_view> string_at(std::size_t index) const;

  // Setters by standard position, used by the reader; and by name, used by the built-in
  // description and by tests (false when no capability has that name).
  void set_boolean_at(std::size_t index);
  void set_number_at(std::size_t index, std::uint32_t value);
  void set_string_at(std::size_t index, std::string_view value);
  bool set_boolean(std::string_view name);
  bool set_number(std::string_view name, std::uint32_t value);
  bool set_string(std::string_view name, std::string_view value);

  // The reader's way to store strings without copying each: `table` becomes the string
  // bytes (returned, for finding the values), and set_string_in_table_at names a value inside
  // it. Must come before any other string is set.
  std::string_view adopt_string_table(std::string table);
  void set_string_in_table_at(std::size_t index, std::size_t offset, std::size_t length);

  // Equal names and equal capability values, however the strings are laid out.
  friend bool operator==(const TerminalDescription& a, const TerminalDescription& b);

 private:
  struct StringSlot {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool present = false;
  };
  std::array<bool, k_boolean_capability_count> booleans_{};
  std::array<std::optional<std::uint32_t>, k_number_capability_count> numbers_{};
  // On the heap, so that moving a description (it passes through several owners on its way
  // to the terminal writer) does not copy 414 slots each time.
  std::vector<StringSlot> strings_ = std::vector<StringSlot>(k_string_capability_count);
  std::string string_bytes_;  // every present string value, back to back
};

}  // namespace hwsuite
