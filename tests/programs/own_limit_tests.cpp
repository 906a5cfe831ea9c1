// Tests with a time limit of their own, of every marker kind: each sleeps past it when
// OWN_LIMIT_SLEEP is set to a number of seconds.

#include <hwsuite/hwsuite.h>
#include <unistd.h>

#include <cstdlib>

namespace {

void sleep_if_asked() {
  if (const char* seconds = std::getenv("OWN_LIMIT_SLEEP")) {
    ::sleep(static_cast<unsigned>(std::atoi(seconds)));
  }
}

struct Session {};

constexpr int k_values[] = {1};

}  // namespace

HW_SUITE(limits);

HW_TEST(plain, hwsuite::time_limit(1)) { sleep_if_asked(); }
HW_TEST_F(Session, fixture, hwsuite::time_limit(1)) { sleep_if_asked(); }
HW_TEST_EACH(table, k_values, value, hwsuite::time_limit(1)) { sleep_if_asked(); }
HW_TEST_TYPES(typed, T, int, hwsuite::time_limit_of<1>) { sleep_if_asked(); }
HW_TEST_CASE("a sentence", hwsuite::time_limit(1)) { sleep_if_asked(); }
HW_TEST_IN(other, in_a_suite, hwsuite::time_limit(1)) { sleep_if_asked(); }
HW_TEST_SHOULD_FAIL(should_fail, nullptr, hwsuite::time_limit(1)) {
  sleep_if_asked();
  HW_FAIL("failed as it should");
}
// A limit further than the run's: the run's applies.
HW_TEST(generous, hwsuite::time_limit(60)) { sleep_if_asked(); }
// No limit of its own: only the run's limits stop it.
HW_TEST(unlimited) { sleep_if_asked(); }
