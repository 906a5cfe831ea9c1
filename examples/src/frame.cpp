/*
 * Encodes and decodes frames of sync, type, length, payload and checksum. encode writes these
 * fields in order. decode checks them in the same order and returns a Decoded that holds either
 * the frame or the first Error it found. Both sides call checksum, so decode recomputes the sum
 * the same way encode stored it. value() turns an error into an exception whose text comes from
 * describe.
 */
#include "frame.h"

#include <stdexcept>

namespace frame {

const char* describe(Error error) {
  switch (error) {
    case Error::none:
      return "no error";
    case Error::too_short:
      return "frame too short";
    case Error::bad_sync:
      return "frame does not start with the sync byte";
    case Error::length_mismatch:
      return "frame length does not match its length byte";
    case Error::bad_checksum:
      return "frame checksum mismatch";
  }
  return "unknown error";
}

const Frame& Decoded::value() const {
  if (!ok()) {
    throw std::runtime_error(describe(error_));
  }
  return frame_;
}

std::uint8_t checksum(std::uint8_t type, std::span<const std::uint8_t> payload) {
  // The length byte counts in the sum: type 0x42 with payload 10 20 30 gives 0x42 + 3 + 0x60 =
  // 0xA5, and the mask wraps anything above 255.
  unsigned sum = type + static_cast<unsigned>(payload.size());
  for (const std::uint8_t byte : payload) {
    sum += byte;
  }
  return static_cast<std::uint8_t>(sum & 0xFFu);
}

std::vector<std::uint8_t> encode(std::uint8_t type, std::span<const std::uint8_t> payload) {
  // The length travels in one byte, so 255 is the largest payload it can state.
  if (payload.size() > 0xFF) {
    throw std::length_error("frame payload longer than 255 bytes");
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(payload.size() + k_overhead);
  bytes.push_back(k_sync);
  bytes.push_back(type);
  bytes.push_back(static_cast<std::uint8_t>(payload.size()));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  bytes.push_back(checksum(type, payload));
  return bytes;
}

Decoded decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < k_overhead) {
    return Decoded(Error::too_short);
  }
  if (bytes[0] != k_sync) {
    return Decoded(Error::bad_sync);
  }
  const std::size_t length = bytes[2];
  if (bytes.size() != length + k_overhead) {
    // More bytes claimed than present is too_short, fewer is length_mismatch: a 7-byte frame
    // followed by one extra byte has 8 bytes where 7 are expected.
    return Decoded(length + k_overhead > bytes.size() ? Error::too_short : Error::length_mismatch);
  }
  Frame frame;
  frame.type = bytes[1];
  frame.payload.assign(bytes.begin() + 3, bytes.begin() + 3 + static_cast<std::ptrdiff_t>(length));
  // The checksum is always the last byte, after the payload it covers.
  if (bytes.back() != checksum(frame.type, frame.payload)) {
    return Decoded(Error::bad_checksum);
  }
  return Decoded(std::move(frame));
}

}  // namespace frame
