// The tests of the coverage test, one per worker as far as the thread count allows, so that
// the coverage counts of several processes add up.

#include <hwsuite/hwsuite.h>

int classify(int value);
int sum_to(int last);

HW_TEST(classifies_a_negative_number) { HW_ASSERT_EQ(classify(-5), -1); }
HW_TEST(classifies_zero) { HW_ASSERT_EQ(classify(0), 0); }
HW_TEST(classifies_positive_numbers) {
  HW_ASSERT_EQ(classify(1), 1);
  HW_ASSERT_EQ(classify(7), 1);
}
HW_TEST(sums_to_ten) { HW_ASSERT_EQ(sum_to(10), 55); }
HW_TEST(sums_to_three) { HW_ASSERT_EQ(sum_to(3), 6); }
