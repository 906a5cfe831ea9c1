// A test executable with its own main: main records, once, a stream of frames that the tests
// share (each test starts from the state main left), then hands the command line to hwsuite.

#include <hwsuite/hwsuite.h>

#include <cstdint>
#include <vector>

#include "frame.h"

namespace {

std::vector<std::vector<std::uint8_t>> g_capture;

// 500 frames of every type and of payloads from 0 to 64 bytes, the same on every run.
void record_capture() {
  std::uint32_t state = 12345;
  const auto next_byte = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(state >> 16);
  };
  for (int i = 0; i < 500; ++i) {
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(i % 65));
    for (std::uint8_t& byte : payload) {
      byte = next_byte();
    }
    g_capture.push_back(frame::encode(static_cast<std::uint8_t>(i % 8), payload));
  }
}

}  // namespace

HW_TEST(every_recorded_frame_decodes) {
  HW_ASSERT_EQ(g_capture.size(), 500);
  for (const std::vector<std::uint8_t>& bytes : g_capture) {
    const frame::Decoded decoded = frame::decode(bytes);
    HW_ASSERT(decoded.ok());
    HW_ASSERT_EQ(decoded.value().payload.size() + frame::k_overhead, bytes.size());
  }
}

HW_TEST(every_flipped_bit_is_caught) {
  HW_ASSERT_NE(g_capture.size(), 0);
  for (std::vector<std::uint8_t> bytes : g_capture) {
    for (std::size_t bit = 0; bit < bytes.size() * 8; ++bit) {
      bytes[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
      HW_ASSERT(!frame::decode(bytes).ok());
      bytes[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    }
  }
}

HW_TEST(two_frames_in_a_row_are_not_one_frame) {
  std::vector<std::uint8_t> bytes = g_capture[1];
  bytes.insert(bytes.end(), g_capture[2].begin(), g_capture[2].end());
  HW_ASSERT_EQ(frame::decode(bytes).error(), frame::Error::length_mismatch);
}

int main(int argc, char** argv) {
  record_capture();
  return hwsuite::run_registered_tests(argc, argv);
}
