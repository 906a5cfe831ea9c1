// Tests of frame::decode, the suite frame::decode: the frames it accepts, and why it refuses
// the others.

#include <hwsuite/hwsuite.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "frame.h"

HW_SUITE(frame::decode);

namespace {

const std::array<std::uint8_t, 3> k_payload = {0x10, 0x20, 0x30};

}  // namespace

HW_TEST(decodes_an_encoded_frame) {
  const std::vector<std::uint8_t> bytes = frame::encode(0x42, k_payload);
  const frame::Decoded decoded = frame::decode(bytes);
  HW_ASSERT(decoded.ok());
  HW_ASSERT_EQ(decoded.value().type, 0x42);
  HW_ASSERT_EQ(decoded.value().payload,
               std::vector<std::uint8_t>(k_payload.begin(), k_payload.end()));
}

HW_TEST(the_shortest_and_the_longest_payload) {
  const frame::Decoded empty = frame::decode(frame::encode(0x01, {}));
  HW_ASSERT(empty.ok());
  HW_ASSERT(empty.value().payload.empty());

  std::vector<std::uint8_t> longest(255);
  for (std::size_t i = 0; i < longest.size(); ++i) {
    longest[i] = static_cast<std::uint8_t>(i * 7);
  }
  const frame::Decoded decoded = frame::decode(frame::encode(0x02, longest));
  HW_ASSERT(decoded.ok());
  HW_ASSERT_EQ(decoded.value().payload, longest);
}

namespace {

// Bytes that are not a frame, and why: each a test of its own, "frame::decode::refuses::NAME".
struct NotAFrame {
  const char* name;
  std::vector<std::uint8_t> bytes;
  frame::Error error;
};

// A good frame is A5 42 03 10 20 30 A5 (the checksum 0x42 + 3 + 0x10 + 0x20 + 0x30).
const NotAFrame k_not_frames[] = {
    {"no_bytes", {}, frame::Error::too_short},
    {"a_header_alone", {frame::k_sync, 0x01, 0x00}, frame::Error::too_short},
    {"a_cut_payload", {frame::k_sync, 0x42, 0x03, 0x10, 0x20}, frame::Error::too_short},
    {"a_wrong_sync_byte", {0x5A, 0x42, 0x03, 0x10, 0x20, 0x30, 0xA5}, frame::Error::bad_sync},
    {"a_byte_after_the_frame",
     {frame::k_sync, 0x42, 0x03, 0x10, 0x20, 0x30, 0xA5, 0x00},
     frame::Error::length_mismatch},
    {"a_wrong_checksum",
     {frame::k_sync, 0x42, 0x03, 0x10, 0x20, 0x30, 0x25},
     frame::Error::bad_checksum},
};

}  // namespace

HW_TEST_EACH(refuses, k_not_frames, bad) {
  const frame::Decoded decoded = frame::decode(bad.bytes);
  HW_ASSERT(!decoded.ok());
  HW_ASSERT_EQ(decoded.error(), bad.error);
}

// Passes because the body fails, with a message that contains the expected text.
HW_TEST_SHOULD_FAIL(value_of_a_short_frame_throws, "frame too short") {
  const std::array<std::uint8_t, 2> bytes = {frame::k_sync, 0x01};
  frame::decode(bytes).value();
}

// Any failure will do.
HW_TEST_SHOULD_FAIL(a_corrupted_payload_does_not_decode) {
  std::vector<std::uint8_t> bytes = frame::encode(0x42, k_payload);
  bytes[4] ^= 0x01;
  HW_ASSERT(frame::decode(bytes).ok());
}

// Needs the radio on the bench: elsewhere it skips itself, and is reported as ignored.
HW_TEST(decodes_frames_from_the_radio) {
  std::FILE* radio = std::fopen("/dev/ttyUSB0", "rb");
  if (radio == nullptr) {
    HW_SKIP("no radio at /dev/ttyUSB0");
  }
  std::vector<std::uint8_t> bytes(3);
  const std::size_t header = std::fread(bytes.data(), 1, bytes.size(), radio);
  HW_ASSERT_EQ(header, bytes.size());
  bytes.resize(bytes[2] + frame::k_overhead);
  const std::size_t rest = std::fread(bytes.data() + 3, 1, bytes.size() - 3, radio);
  std::fclose(radio);
  HW_ASSERT_EQ(rest, bytes.size() - 3);
  HW_ASSERT(frame::decode(bytes).ok());
}

// `frame_tests --bench` measures it; a plain run runs the body once, as a test.
HW_BENCH(decode_speed, bench) {
  std::vector<std::uint8_t> payload(64);
  for (std::size_t i = 0; i < payload.size(); ++i) {
    payload[i] = static_cast<std::uint8_t>(i);
  }
  const std::vector<std::uint8_t> bytes = frame::encode(0x03, payload);
  bench.iter([&] {
    const frame::Decoded decoded = frame::decode(bytes);
    hwsuite::do_not_optimize(decoded);
  });
}
