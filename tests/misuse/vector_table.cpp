// Refused: a table test over a std::vector, whose size is not known when compiling.
#include <hwsuite/hwsuite.h>
#include <vector>
static const std::vector<int> ports = {80, 443};
HW_TEST_EACH(opens, ports, port) { HW_ASSERT(port > 0); }
