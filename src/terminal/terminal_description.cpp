/*
 * Stores a terminal description's capabilities by standard position: booleans in a fixed array,
 * numbers as optionals, and strings as offset-and-length slots into one shared byte string. The
 * by-name accessors and setters turn a name into a position with capability_index and then use the
 * positional ones; a name with no position reads as off or absent and makes a setter return false.
 * The reader can instead adopt a whole string table once and point slots into it.
 */
#include "terminal/terminal_description.h"

#include <cassert>
#include <utility>

namespace hwsuite {

bool TerminalDescription::boolean(std::string_view name) const {
  const auto index = capability_index(CapabilityType::boolean, name);
  // A name with no position reads as false, the same as a boolean that is off.
  return index && booleans_[*index];
}

std::optional<std::uint32_t> TerminalDescription::number(std::string_view name) const {
  const auto index = capability_index(CapabilityType::number, name);
  if (!index) {
    return std::nullopt;
  }
  return numbers_[*index];
}

std::optional<std::string_view> TerminalDescription::string(std::string_view name) const {
  const auto index = capability_index(CapabilityType::string, name);
  if (!index) {
    return std::nullopt;
  }
  return string_at(*index);
}

bool TerminalDescription::boolean_at(std::size_t index) const { return booleans_[index]; }

std::optional<std::uint32_t> TerminalDescription::number_at(std::size_t index) const {
  return numbers_[index];
}

std::optional<std::string_view> TerminalDescription::string_at(std::size_t index) const {
  const StringSlot& slot = strings_[index];
  // The present flag is what tells an absent string from an empty one, since both can have length
  // 0.
  if (!slot.present) {
    return std::nullopt;
  }
  return std::string_view(string_bytes_).substr(slot.offset, slot.length);
}

void TerminalDescription::set_boolean_at(std::size_t index) { booleans_[index] = true; }

void TerminalDescription::set_number_at(std::size_t index, std::uint32_t value) {
  numbers_[index] = value;
}

void TerminalDescription::set_string_at(std::size_t index, std::string_view value) {
  // The offset is taken before appending: with "abc" already stored, setting "xy" records offset 3
  // and length 2. Setting the same index again appends a new copy and repoints the slot.
  const std::size_t offset = string_bytes_.size();
  string_bytes_.append(value);
  set_string_in_table_at(index, offset, value.size());
}

bool TerminalDescription::set_boolean(std::string_view name) {
  const auto index = capability_index(CapabilityType::boolean, name);
  if (index) {
    set_boolean_at(*index);
  }
  return index.has_value();
}

bool TerminalDescription::set_number(std::string_view name, std::uint32_t value) {
  const auto index = capability_index(CapabilityType::number, name);
  if (index) {
    set_number_at(*index, value);
  }
  return index.has_value();
}

bool TerminalDescription::set_string(std::string_view name, std::string_view value) {
  const auto index = capability_index(CapabilityType::string, name);
  if (index) {
    set_string_at(*index, value);
  }
  return index.has_value();
}

std::string_view TerminalDescription::adopt_string_table(std::string table) {
  // Slots set before adoption would index into the bytes being replaced, so adoption must come
  // first.
  assert(string_bytes_.empty());
  string_bytes_ = std::move(table);
  return string_bytes_;
}

void TerminalDescription::set_string_in_table_at(std::size_t index, std::size_t offset,
                                                 std::size_t length) {
  // Comparing length with size minus offset, after checking offset, avoids the overflow that
  // offset plus length could hit.
  assert(offset <= string_bytes_.size() && length <= string_bytes_.size() - offset);
  strings_[index] =
      StringSlot{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length), true};
}

bool operator==(const TerminalDescription& a, const TerminalDescription& b) {
  if (a.names != b.names || a.booleans_ != b.booleans_ || a.numbers_ != b.numbers_) {
    return false;
  }
  // Strings are compared by value through string_at, so an adopted table and appended values
  // compare equal when the values match; absent and empty still differ.
  for (std::size_t i = 0; i < k_string_capability_count; ++i) {
    if (a.string_at(i) != b.string_at(i)) {
      return false;
    }
  }
  return true;
}

}  // namespace hwsuite
