// Refused: two suites in one scope.
#include <hwsuite/hwsuite.h>
HW_SUITE(codec);
HW_SUITE(frame);
HW_TEST(decodes) {}
