// A test executable whose failures carry more text than a report keeps.

#include <hwsuite/hwsuite.h>

#include <stdexcept>
#include <string>

namespace {

// Long enough that the two sides of a comparison together pass the bound, and each one alone
// too.
constexpr std::size_t k_side_bytes = 1'500'000;

}  // namespace

HW_TEST(fails_a_huge_comparison) {
  const std::string left(k_side_bytes, 'l');
  const std::string right(k_side_bytes, 'r');
  HW_ASSERT_EQ(left, right);
}

HW_TEST(fails_with_a_huge_message) {
  const std::string message(k_side_bytes, 'm');
  HW_FAIL(message.c_str());
}

HW_TEST(throws_a_huge_exception) { throw std::runtime_error(std::string(k_side_bytes, 'e')); }
