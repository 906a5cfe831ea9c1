// Refused: a table test over a std::array of no elements, which would declare no test.
#include <hwsuite/hwsuite.h>
#include <array>
struct Port { const char* name; int number; };
static const std::array<Port, 0> ports = {};
HW_TEST_EACH(opens, ports, port) { HW_ASSERT(port.number > 0); }
