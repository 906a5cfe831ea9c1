/*
 * Each setter stores one section of a compiled terminal description and returns *this, so calls
 * chain in any order and the last call wins. bytes() then lays the sections out in a fixed order:
 * magic, five header counts, names and their end byte, booleans, an optional padding byte,
 * numbers, offsets, string table and trailing bytes. Every multi-byte value is written low byte
 * first.
 */
#include "support/description_bytes.h"

#include <utility>

namespace hwsuite {

namespace {

// Low byte, then high byte; bits above 16 are dropped, so 0x1234 gives 0x34, 0x12.
void append_16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}

// Low half first, so 0x11223344 gives 44 33 22 11.
void append_32(std::string& out, std::uint32_t value) {
  append_16(out, value & 0xFFFF);
  append_16(out, value >> 16);
}

}  // namespace

DescriptionBytes& DescriptionBytes::magic(std::uint16_t value) {
  magic_ = value;
  return *this;
}

DescriptionBytes& DescriptionBytes::names(std::string_view section) {
  names_ = section;
  return *this;
}

DescriptionBytes& DescriptionBytes::names_end(char byte) {
  names_end_ = byte;
  return *this;
}

DescriptionBytes& DescriptionBytes::booleans(std::vector<std::uint8_t> values) {
  booleans_ = std::move(values);
  return *this;
}

DescriptionBytes& DescriptionBytes::padding(char byte) {
  padding_ = byte;
  return *this;
}

DescriptionBytes& DescriptionBytes::numbers(std::vector<std::uint32_t> values) {
  numbers_ = std::move(values);
  return *this;
}

DescriptionBytes& DescriptionBytes::offsets(std::vector<std::uint16_t> values) {
  offsets_ = std::move(values);
  return *this;
}

DescriptionBytes& DescriptionBytes::table(std::string_view bytes) {
  table_ = bytes;
  return *this;
}

// The enumerator's value indexes counts_, in the same order as the header fields. A set value
// replaces the computed count, even a negative or inconsistent one.
DescriptionBytes& DescriptionBytes::count(Count which, std::int16_t value) {
  counts_[static_cast<std::size_t>(which)] = value;
  return *this;
}

DescriptionBytes& DescriptionBytes::trailing(std::string_view bytes) {
  trailing_ = bytes;
  return *this;
}

std::string DescriptionBytes::bytes() const {
  // The names size counts the end byte, so the default "test" gives 5.
  const std::array<std::size_t, 5> sizes = {names_.size() + 1, booleans_.size(), numbers_.size(),
                                            offsets_.size(), table_.size()};
  std::array<std::int16_t, 5> header{};
  for (std::size_t i = 0; i < header.size(); ++i) {
    header[i] = counts_[i].value_or(static_cast<std::int16_t>(sizes[i]));
  }
  std::string out;
  append_16(out, magic_);
  for (const std::int16_t value : header) {
    // A negative count is written as its 16-bit two's-complement pattern, so -1 gives FF FF.
    append_16(out, static_cast<std::uint16_t>(value));
  }
  out += names_;
  // Written whatever the header's names size says.
  out += names_end_;
  for (const std::uint8_t value : booleans_) {
    out += static_cast<char>(value);
  }
  // Parity follows the header, not the real section sizes, with negative counts taken as 0. By
  // default the names size is 5 and there are no booleans: 5 is odd, so one padding byte follows.
  const auto effective = [](std::int16_t value) { return value < 0 ? 0 : value; };
  if ((effective(header[0]) + effective(header[1])) % 2 != 0) {
    out += padding_;
  }
  for (const std::uint32_t value : numbers_) {
    // Under the 32-bit magic each number takes 4 bytes; otherwise only its low 16 bits are kept,
    // so 70000 is written as 4464.
    if (magic_ == 01036) {
      append_32(out, value);
    } else {
      append_16(out, value & 0xFFFF);
    }
  }
  for (const std::uint16_t value : offsets_) {
    append_16(out, value);
  }
  // Appended as given: the offsets are never checked against the table's length.
  out += table_;
  out += trailing_;
  return out;
}

}  // namespace hwsuite
