// Tests of frame::decode: the frames it accepts, and why it refuses the others.

#include <hwsuite/hwsuite.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "frame.h"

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

HW_TEST(decodes_the_shortest_and_the_longest_payload) {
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

HW_TEST(says_why_bytes_are_not_a_frame) {
  const std::vector<std::uint8_t> good = frame::encode(0x42, k_payload);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    frame::Error error;
  };
  std::vector<std::uint8_t> wrong_sync = good;
  wrong_sync[0] = 0x5A;
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0x00);
  std::vector<std::uint8_t> wrong_checksum = good;
  wrong_checksum.back() ^= 0x80;
  const Case cases[] = {
      {"no bytes", {}, frame::Error::too_short},
      {"a header alone", {frame::k_sync, 0x01, 0x00}, frame::Error::too_short},
      {"a cut payload", std::vector<std::uint8_t>(good.begin(), good.end() - 2),
       frame::Error::too_short},
      {"wrong sync byte", wrong_sync, frame::Error::bad_sync},
      {"a byte after the frame", trailing, frame::Error::length_mismatch},
      {"wrong checksum", wrong_checksum, frame::Error::bad_checksum},
  };
  for (const Case& c : cases) {
    // Each case is checked, and a failure names its case; the test fails at its end.
    const frame::Decoded decoded = frame::decode(c.bytes);
    HW_CHECK(!decoded.ok(), "case: ", c.what);
    HW_CHECK_EQ(decoded.error(), c.error, "case: ", c.what);
  }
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
