// Parses the input as a compiled terminal description, whole and again in small reads, and
// looks up every capability of a description that parses by name and by position. Reading
// only the colour capabilities must refuse the same inputs and find the same values.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "terminal/capability_names.h"
#include "terminal/compiled_description.h"

namespace {

// Hands out the input 7 bytes at a time, so that every section straddles reads.
class SmallReads final : public hwsuite::ByteSource {
 public:
  explicit SmallReads(std::string_view bytes) : rest_(bytes) {}

  std::optional<std::size_t> read(std::span<char> into) override {
    const std::size_t count = std::min({into.size(), rest_.size(), std::size_t{7}});
    std::memcpy(into.data(), rest_.data(), count);
    rest_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view rest_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto whole = hwsuite::parse_compiled_description(bytes);
  SmallReads source(bytes);
  const auto pieces = hwsuite::parse_compiled_description(source);
  if (whole.has_value() != pieces.has_value() || (whole && !(*whole == *pieces))) {
    __builtin_trap();  // the result may not depend on how the bytes arrive
  }
  SmallReads colour_source(bytes);
  const auto colours = hwsuite::parse_colour_capabilities(colour_source);
  if (whole.has_value() != colours.has_value() ||
      (whole && !(*colours == hwsuite::colour_capabilities(*whole)))) {
    __builtin_trap();
  }
  if (!whole) {
    return 0;
  }
  if (whole->names.empty()) {
    __builtin_trap();
  }
  // Every lookup by name finds the value stored at the name's position.
  using hwsuite::CapabilityType;
  for (std::size_t i = 0; i < hwsuite::k_boolean_capability_count; ++i) {
    if (whole->boolean(capability_name(CapabilityType::boolean, i)) != whole->boolean_at(i)) {
      __builtin_trap();
    }
  }
  for (std::size_t i = 0; i < hwsuite::k_number_capability_count; ++i) {
    if (whole->number(capability_name(CapabilityType::number, i)) != whole->number_at(i)) {
      __builtin_trap();
    }
  }
  for (std::size_t i = 0; i < hwsuite::k_string_capability_count; ++i) {
    const auto value = whole->string(capability_name(CapabilityType::string, i));
    if (value != whole->string_at(i)) {
      __builtin_trap();
    }
    if (value && (value->find('\0') != std::string_view::npos || value->size() > size)) {
      __builtin_trap();  // a value stops at its NUL and lies inside the input
    }
  }
  return 0;
}
