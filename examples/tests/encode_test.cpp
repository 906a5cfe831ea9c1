// Tests of frame::encode and the checksum.

#include <hwsuite/hwsuite.h>

#include <array>
#include <cstdint>
#include <vector>

#include "frame.h"

HW_TEST(lays_out_sync_type_length_payload_checksum) {
  const std::array<std::uint8_t, 2> payload = {0x02, 0x03};
  const std::vector<std::uint8_t> expected = {frame::k_sync, 0x01, 0x02, 0x02, 0x03, 0x08};
  HW_ASSERT(frame::encode(0x01, payload) == expected);
}

HW_TEST(checksum_wraps_around_at_256) {
  const std::array<std::uint8_t, 2> payload = {0xFF, 0xFF};
  // 0x10 + 2 + 0xFF + 0xFF = 0x210
  HW_ASSERT_EQ(frame::checksum(0x10, payload), 0x10);
  HW_ASSERT_NE(frame::checksum(0x11, payload), frame::checksum(0x10, payload));
}

HW_TEST_SHOULD_FAIL(refuses_a_payload_of_256_bytes, "longer than 255 bytes") {
  const std::vector<std::uint8_t> payload(256);
  frame::encode(0x01, payload);
}
