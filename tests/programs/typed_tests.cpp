// One body over a list of types, on its own and on a fixture that is a class template.

#include <hwsuite/hwsuite.h>

#include <map>
#include <string>
#include <vector>

namespace {

template <typename T>
struct Stack {
  Stack() : items() {}
  void SetUp() { items.push_back(T()); }
  std::vector<T> items;
};

}  // namespace

HW_SUITE(typed);

HW_TEST_TYPES(default_is_empty, T, int, long, std::string, std::map<int, int>) {
  HW_ASSERT(T() == T());
}

// Fails for one type: its failure names the case.
HW_TEST_TYPES(is_small, T, char, long long) { HW_ASSERT_LE(sizeof(T), 4u, "for this type"); }

HW_TEST_F_TYPES(Stack, holds_one, T, int, std::string) { HW_ASSERT_EQ(this->items.size(), 1u); }
