// Refused: a table test over an array of no elements (an extension of g++ and clang).
#include <hwsuite/hwsuite.h>
struct Port { const char* name; int number; };
static const Port ports[] = {};
HW_TEST_EACH(opens, ports, port) { HW_ASSERT(port.number > 0); }
