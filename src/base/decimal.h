#pragma once
// Integers as plain decimal digits: no sign for unsigned values, no leading zeros, no grouping.

#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace hwsuite {

// The digits of one integer, written in place.
class DecimalDigits {
 public:
  template <std::integral Integer>
  explicit DecimalDigits(Integer value) {
    bool single_digit = value < 10;  // the common case of the reports' counts
    if constexpr (std::is_signed_v<Integer>) {
      single_digit = single_digit && value >= 0;
    }
    if (single_digit) {
      digits_[0] = static_cast<char>('0' + value);
      size_ = 1;
      return;
    }
    const auto result = std::to_chars(digits_, digits_ + sizeof digits_, value);
    size_ = static_cast<std::size_t>(result.ptr - digits_);
  }

  std::string_view view() const { return std::string_view(digits_, size_); }

 private:
  char digits_[24];
  std::size_t size_ = 0;
};

template <std::integral Integer>
std::string decimal(Integer value) {
  return std::string(DecimalDigits(value).view());
}

}  // namespace hwsuite
