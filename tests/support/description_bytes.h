#pragma once
// DescriptionBytes: builds compiled terminal description files byte by byte, for tests.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hwsuite {

// By default a valid 16-bit file named "test" with no capabilities. Each header count is
// computed from the sections unless set with `count`; the padding byte is written when the
// header's names size plus boolean count is odd, as a reader expects it.
class DescriptionBytes {
 public:
  enum class Count : std::uint8_t { names_size, booleans, numbers, offsets, table_size };

  DescriptionBytes& magic(std::uint16_t value);
  DescriptionBytes& magic_16bit() { return magic(0432); }
  DescriptionBytes& magic_32bit() { return magic(01036); }
  // The names section, without the byte that ends it.
  DescriptionBytes& names(std::string_view section);
  // The byte after the names section, normally NUL.
  DescriptionBytes& names_end(char byte);
  DescriptionBytes& booleans(std::vector<std::uint8_t> values);
  DescriptionBytes& padding(char byte);
  // Written 4 bytes wide under the 32-bit magic, else 2 bytes wide (truncated).
  DescriptionBytes& numbers(std::vector<std::uint32_t> values);
  DescriptionBytes& offsets(std::vector<std::uint16_t> values);
  DescriptionBytes& table(std::string_view bytes);
  DescriptionBytes& count(Count which, std::int16_t value);
  // Bytes after the string table, such as an extended section.
  DescriptionBytes& trailing(std::string_view bytes);

  std::string bytes() const;

 private:
  std::uint16_t magic_ = 0432;
  std::string names_ = "test";
  char names_end_ = '\0';
  std::vector<std::uint8_t> booleans_;
  char padding_ = '\0';
  std::vector<std::uint32_t> numbers_;
  std::vector<std::uint16_t> offsets_;
  std::string table_;
  std::array<std::optional<std::int16_t>, 5> counts_{};
  std::string trailing_;
};

}  // namespace hwsuite
