/*
 * Checks that capability_name and capability_index undo each other over the boolean, number and
 * string lists. Fixed positions are checked both ways. Every index below each count must
 * round-trip, and names from another list, from another keying or from none must not be found.
 */
#include "terminal/capability_names.h"

#include <hwsuite/hwsuite.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace hwsuite {
namespace {

HW_SUITE(terminal::capability_names);

struct Name {
  CapabilityType type;
  std::size_t index;
  std::string_view name;
};

// Each case is a test named by its capability: "standard_positions::setaf".
constexpr Name k_standard_positions[] = {
    {CapabilityType::boolean, 0, "bw"},       {CapabilityType::boolean, 1, "am"},
    {CapabilityType::boolean, 43, "OTxr"},    {CapabilityType::number, 0, "cols"},
    {CapabilityType::number, 13, "colors"},   {CapabilityType::number, 38, "OTkn"},
    {CapabilityType::string, 0, "cbt"},       {CapabilityType::string, 1, "bell"},
    {CapabilityType::string, 27, "bold"},     {CapabilityType::string, 39, "sgr0"},
    {CapabilityType::string, 66, "key_f1"},   {CapabilityType::string, 134, "tab"},
    {CapabilityType::string, 268, "key_f63"}, {CapabilityType::string, 296, "user9"},
    {CapabilityType::string, 359, "setaf"},   {CapabilityType::string, 360, "setab"},
    {CapabilityType::string, 413, "box1"},
};

// Each row is checked both ways: the name for the position, then the position for the name.
HW_TEST_EACH(standard_positions, k_standard_positions, c) {
  HW_CHECK_EQ(capability_name(c.type, c.index), c.name);
  HW_CHECK_EQ(capability_index(c.type, c.name), c.index);
}

HW_TEST(every_name_finds_its_own_position) {
  const std::pair<CapabilityType, std::size_t> types[] = {
      {CapabilityType::boolean, k_boolean_capability_count},
      {CapabilityType::number, k_number_capability_count},
      {CapabilityType::string, k_string_capability_count},
  };
  for (const auto& [type, count] : types) {
    for (std::size_t i = 0; i < count; ++i) {
      // Two equal names in one list could not both find their own positions, so this pass also
      // proves that the names in each list differ. HW_ASSERT_EQ stops at the first failing index
      // and reports its name.
      HW_ASSERT_EQ(capability_index(type, capability_name(type, i)), i, capability_name(type, i));
    }
  }
}

HW_TEST(unknown_names) {
  // Each name belongs to another list, to the other keying, or to no list at all, so every lookup
  // must come back empty. A trailing blank is enough to prevent a match.
  const std::pair<CapabilityType, std::string_view> cases[] = {
      {CapabilityType::string, ""},
      {CapabilityType::string, "nonesuch"},
      {CapabilityType::string, "bel"},                  // keyed by its long name, "bell"
      {CapabilityType::string, "kf1"},                  // keyed by "key_f1"
      {CapabilityType::string, "exit_attribute_mode"},  // keyed by its capname, "sgr0"
      {CapabilityType::string, "colors"},               // a number
      {CapabilityType::number, "setaf"},                // a string
      {CapabilityType::boolean, "max_colors"},
      {CapabilityType::string, "sgr0 "},
  };
  for (const auto& [type, name] : cases) {
    HW_CHECK_EQ(capability_index(type, name), std::nullopt, name);
  }
}

}  // namespace
}  // namespace hwsuite
