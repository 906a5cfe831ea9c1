// Refused: a fixture that cannot be made without arguments.
#include <hwsuite/hwsuite.h>
struct Radio {
  explicit Radio(int channel) : channel_(channel) {}
  int channel_;
};
HW_TEST_F(Radio, answers_a_ping) { HW_ASSERT(channel_ > 0); }
