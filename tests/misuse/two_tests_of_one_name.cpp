// Refused: two tests of one name in one scope.
#include <hwsuite/hwsuite.h>
HW_TEST(pushes) {}
HW_TEST(pushes) {}
