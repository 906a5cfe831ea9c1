// Two files that declare a test of one full name: the program stops before any test runs.

#include <hwsuite/hwsuite.h>

HW_SUITE(ring);

HW_TEST(pushes) {}

HW_TEST(only_here) {}
