// The other declaration of ring::pushes, in a namespace of its own.

#include <hwsuite/hwsuite.h>

namespace elsewhere {

HW_SUITE(ring);

HW_TEST(pushes) {}

}  // namespace elsewhere
