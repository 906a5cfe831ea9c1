// Deliberate failures, built only with -DHWSUITE_EXAMPLE_FAILURES=ON, to show how a failure
// reads in each report and in CTest. Every test here fails, but for two cases of the table.

#include <hwsuite/hwsuite.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "frame.h"

HW_TEST(demo_comparison_fails) {
  const std::vector<std::uint8_t> bytes = frame::encode(0x01, {});
  std::printf("encoded %zu bytes\n", bytes.size());
  HW_CHECK_EQ(bytes, (std::vector<std::uint8_t>{frame::k_sync, 0x01, 0x00, 0x01, 0x00}));
  HW_ASSERT_EQ(bytes.size(), 5);
}

HW_TEST(demo_exception_fails) {
  const std::vector<std::uint8_t> bytes = {frame::k_sync};
  frame::decode(bytes).value();
}

HW_TEST_SHOULD_FAIL(demo_should_fail_but_passes, "frame too short") {
  HW_ASSERT(frame::decode(frame::encode(0x01, {})).ok());
}

namespace {

struct Checksum {
  const char* name;
  std::uint8_t type;
  std::uint8_t expected;
};

// The middle case is wrong: its case fails alone, and the cases after it still run.
constexpr Checksum k_checksums[] = {
    {"type_1", 0x01, 0x01}, {"type_2", 0x02, 0x03}, {"type_3", 0x03, 0x03}};

}  // namespace

HW_TEST_EACH(demo_checksum, k_checksums, c) {
  HW_ASSERT_EQ(frame::checksum(c.type, {}), c.expected);
}
