// Tests built into a shared library that the test program links: they are listed and run with
// the program's own.

#include <hwsuite/hwsuite.h>

#include <cstdio>

HW_SUITE(component);

HW_TEST(passes_in_the_library) { std::printf("from the library\n"); }

HW_TEST(fails_in_the_library) { HW_ASSERT_EQ(1 + 1, 3); }

namespace {
constexpr int k_sizes[] = {1, 2};
}  // namespace

HW_TEST_EACH(table_in_the_library, k_sizes, size) { HW_ASSERT(size > 0); }
