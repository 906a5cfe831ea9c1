// Deliberate failures, built only with -DHWSUITE_EXAMPLE_FAILURES=ON, to show how a failure
// reads in each report and in CTest. Every test here fails.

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
