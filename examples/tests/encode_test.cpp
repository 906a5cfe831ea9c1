// Tests of frame::encode and the checksum, the suite frame::encode.

#include <hwsuite/hwsuite.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "frame.h"

HW_SUITE(frame::encode);

HW_TEST(lays_out_sync_type_length_payload_checksum) {
  const std::array<std::uint8_t, 2> payload = {0x02, 0x03};
  // The checksum 0x08 is 0x01 + 2 + 0x02 + 0x03.
  const std::vector<std::uint8_t> expected = {frame::k_sync, 0x01, 0x02, 0x02, 0x03, 0x08};
  HW_ASSERT_EQ(frame::encode(0x01, payload), expected);
}

HW_TEST(checksum_wraps_around_at_256) {
  const std::array<std::uint8_t, 2> payload = {0xFF, 0xFF};
  // 0x10 + 2 + 0xFF + 0xFF = 0x210
  HW_ASSERT_EQ(frame::checksum(0x10, payload), 0x10);
  // A type one higher gives a different checksum, which shows the type is part of the sum.
  HW_ASSERT_NE(frame::checksum(0x11, payload), frame::checksum(0x10, payload));
}

HW_TEST(refuses_a_payload_of_256_bytes) {
  const std::vector<std::uint8_t> payload(256);
  // A payload of 256 is the first size the length byte cannot hold, while 255 must still encode.
  HW_ASSERT_THROWS_WITH(frame::encode(0x01, payload), std::length_error, "longer than 255 bytes");
  HW_ASSERT_NO_THROW(frame::encode(0x01, std::vector<std::uint8_t>(255)));
}

HW_TEST(checksum_is_below_256_for_every_type) {
  const std::array<std::uint8_t, 3> payload = {0x80, 0x80, 0x80};
  for (unsigned type = 0; type < 256; ++type) {
    // The "type " and type context arguments name the failing type on the failure's line, and
    // HW_CHECK lets the loop go on to the next type.
    HW_CHECK_LT(frame::checksum(static_cast<std::uint8_t>(type), payload), 256u, "type ", type);
  }
}

HW_TEST(the_shortest_and_the_longest_payload) {
  HW_ASSERT_EQ(frame::encode(0x01, {}).size(), frame::k_overhead);
  const std::vector<std::uint8_t> longest(255, 0x01);
  HW_ASSERT_EQ(frame::encode(0x01, longest).size(), 255 + frame::k_overhead);
}

namespace {

// A file that frames are written to and read back from: a fresh one for each test, removed
// when the test ends, whatever its verdict.
struct FrameFile {
  // A failed assert here is recorded, and the test stops before its body runs.
  FrameFile() : file(std::tmpfile()) { HW_ASSERT(file != nullptr, "no temporary file"); }
  ~FrameFile() { std::fclose(file); }
  FrameFile(const FrameFile&) = delete;
  FrameFile& operator=(const FrameFile&) = delete;

  std::vector<std::uint8_t> read_back() {
    // The test's write left the file position at the end, so it is rewound before reading.
    std::rewind(file);
    // 512 bytes exceed the largest frame of 259, and the vector shrinks to the count fread
    // returned.
    std::vector<std::uint8_t> bytes(512);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    return bytes;
  }

  std::FILE* file;
};

}  // namespace

// The body is a member of a class derived from FrameFile, so it uses file and read_back directly.
HW_TEST_F(FrameFile, round_trips_through_a_file) {
  const std::array<std::uint8_t, 3> payload = {0x07, 0x08, 0x09};
  const std::vector<std::uint8_t> bytes = frame::encode(0x33, payload);
  HW_ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  const frame::Decoded decoded = frame::decode(read_back());
  HW_ASSERT(decoded.ok());
  HW_ASSERT_EQ(decoded.value().type, 0x33);
}
