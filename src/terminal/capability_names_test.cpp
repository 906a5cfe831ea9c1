#include "terminal/capability_names.h"

#include <gtest/gtest.h>

namespace hwsuite {
namespace {

struct Name {
  CapabilityType type;
  std::size_t index;
  std::string_view name;
};

TEST(CapabilityNames, StandardPositions) {
  const Name cases[] = {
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
  for (const Name& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(capability_name(c.type, c.index), c.name);
    EXPECT_EQ(capability_index(c.type, c.name), c.index);
  }
}

TEST(CapabilityNames, EveryNameFindsItsOwnPosition) {
  const std::pair<CapabilityType, std::size_t> types[] = {
      {CapabilityType::boolean, k_boolean_capability_count},
      {CapabilityType::number, k_number_capability_count},
      {CapabilityType::string, k_string_capability_count},
  };
  for (const auto& [type, count] : types) {
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(capability_index(type, capability_name(type, i)), i) << capability_name(type, i);
    }
  }
}

TEST(CapabilityNames, UnknownNames) {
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
    EXPECT_EQ(capability_index(type, name), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace hwsuite
