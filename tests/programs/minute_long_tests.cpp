// A test executable whose one test runs a little over a minute: long enough to be named on
// standard error as a test that may hang.

#include <hwsuite/hwsuite.h>
#include <unistd.h>

HW_TEST(sleeps_past_a_minute) {
  unsigned left = 63;
  while (left > 0) {
    left = ::sleep(left);
  }
}
