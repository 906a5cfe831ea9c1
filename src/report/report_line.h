#pragma once
// ReportLine: a report line put together in a fixed buffer, without allocating.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/decimal.h"

namespace hwsuite {

// For the lines of fixed text, counts and elapsed times that the writers build: the longest,
// with every number at its largest, fits k_capacity. Each piece is copied once; the writer
// hands the line to the sink as it is.
class ReportLine {
 public:
  static constexpr std::size_t k_capacity = 320;

  ReportLine& operator<<(std::string_view text) {
    if (text.size() > k_capacity - size_) {
      std::abort();  // longer than any line a writer builds: a bug, never a user's input
    }
    std::memcpy(buffer_.data() + size_, text.data(), text.size());
    size_ += text.size();
    return *this;
  }

  // `value` in decimal digits.
  ReportLine& operator<<(std::uint64_t value) { return *this << DecimalDigits(value).view(); }

  // A character would otherwise be taken for a number.
  ReportLine& operator<<(char) = delete;

  std::string_view view() const { return std::string_view(buffer_.data(), size_); }
  operator std::string_view() const { return view(); }
  friend bool operator==(const ReportLine& line, std::string_view text) {
    return line.view() == text;
  }

 private:
  std::array<char, k_capacity> buffer_;
  std::size_t size_ = 0;
};

}  // namespace hwsuite
