// Tests of frame::encode and the checksum.

#include <hwsuite/hwsuite.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "frame.h"

HW_TEST(lays_out_sync_type_length_payload_checksum) {
  const std::array<std::uint8_t, 2> payload = {0x02, 0x03};
  const std::vector<std::uint8_t> expected = {frame::k_sync, 0x01, 0x02, 0x02, 0x03, 0x08};
  HW_ASSERT_EQ(frame::encode(0x01, payload), expected);
}

HW_TEST(checksum_wraps_around_at_256) {
  const std::array<std::uint8_t, 2> payload = {0xFF, 0xFF};
  // 0x10 + 2 + 0xFF + 0xFF = 0x210
  HW_ASSERT_EQ(frame::checksum(0x10, payload), 0x10);
  HW_ASSERT_NE(frame::checksum(0x11, payload), frame::checksum(0x10, payload));
}

HW_TEST(refuses_a_payload_of_256_bytes) {
  const std::vector<std::uint8_t> payload(256);
  HW_ASSERT_THROWS_WITH(frame::encode(0x01, payload), std::length_error, "longer than 255 bytes");
  HW_ASSERT_NO_THROW(frame::encode(0x01, std::vector<std::uint8_t>(255)));
}

HW_TEST(checksum_is_below_256_for_every_type) {
  const std::array<std::uint8_t, 3> payload = {0x80, 0x80, 0x80};
  for (unsigned type = 0; type < 256; ++type) {
    HW_CHECK_LT(frame::checksum(static_cast<std::uint8_t>(type), payload), 256u, "type ", type);
  }
}
