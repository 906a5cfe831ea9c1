/*
 * Checks is_valid_utf8 on valid and invalid pieces placed at every offset around its eight-byte
 * ASCII steps.
 */
#include "base/utf8.h"

#include <hwsuite/hwsuite.h>

#include <string>

namespace hwsuite {
namespace {

HW_SUITE(base::utf8);

HW_TEST(is_valid_at_every_position_around_the_eight_byte_steps) {
  const struct {
    const char* what;
    std::string piece;
    bool valid;
  } pieces[] = {
      {"ASCII", "a", true},
      {"two bytes", "\xc3\xa9", true},
      {"four bytes", "\xf0\x9f\x98\x80", true},
      {"a lone continuation byte", "\x80", false},
      {"an overlong form", "\xc0\xaf", false},
      {"a surrogate", "\xed\xa0\x80", false},
      {"a cut sequence", "\xe2\x82", false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false},
  };
  for (const auto& piece : pieces) {
    // Offsets 0 to 17 put the piece inside and across the first two eight-byte words; 0, 1 and 9
    // trailing bytes leave it at the end, just short of it, or followed by a full word.
    for (std::size_t before = 0; before <= 17; ++before) {
      for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{9}}) {
        HW_INFO(piece.what, " after ", before, " bytes, before ", after);
        const std::string text = std::string(before, 'x') + piece.piece + std::string(after, 'y');
        HW_CHECK_EQ(is_valid_utf8(text), piece.valid);
      }
    }
  }
  HW_CHECK(is_valid_utf8(""));
}

}  // namespace
}  // namespace hwsuite
