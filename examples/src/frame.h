#pragma once
// A tiny frame format, the code under test of the example.
//
//   0xA5 | type | length | payload (length bytes) | checksum
//
// The checksum is the sum of the type, length and payload bytes, modulo 256.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace frame {

inline constexpr std::uint8_t k_sync = 0xA5;
inline constexpr std::size_t k_overhead = 4;  // sync, type, length, checksum

enum class Error { none, too_short, bad_sync, length_mismatch, bad_checksum };

// A short description of `error`, as the exception of Decoded::value carries it.
const char* describe(Error error);

struct Frame {
  std::uint8_t type = 0;
  std::vector<std::uint8_t> payload;
};

// A decoded frame, or why the bytes are not one.
class Decoded {
 public:
  explicit Decoded(Frame frame) : frame_(std::move(frame)) {}
  explicit Decoded(Error error) : error_(error) {}

  bool ok() const { return error_ == Error::none; }
  Error error() const { return error_; }
  // The frame; throws std::runtime_error with describe(error()) when there is none.
  const Frame& value() const;

 private:
  Frame frame_;
  Error error_ = Error::none;
};

std::uint8_t checksum(std::uint8_t type, std::span<const std::uint8_t> payload);

// The bytes of one frame; the payload holds at most 255 bytes.
std::vector<std::uint8_t> encode(std::uint8_t type, std::span<const std::uint8_t> payload);

// Decodes exactly one frame: `bytes` must hold it whole and nothing after it.
Decoded decode(std::span<const std::uint8_t> bytes);

}  // namespace frame
