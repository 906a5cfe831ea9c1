// A test executable whose tests use the checks carelessly: in destructors, on threads that
// outlive them, through odd exceptions and printers, past the bound of kept failures.

#include <hwsuite/hwsuite.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <ostream>
#include <string>
#include <thread>

namespace {

struct AssertsWhenDestroyed {
  ~AssertsWhenDestroyed() { HW_ASSERT_EQ(1, 2, "in a destructor"); }
};

struct FailsWhenDestroyed {
  ~FailsWhenDestroyed() { HW_FAIL("failed in a destructor"); }
};

struct SkipsWhenDestroyed {
  ~SkipsWhenDestroyed() { HW_SKIP("skipped in a destructor"); }
};

struct FailingTearDown {
  ~FailingTearDown() { HW_FAIL("the tear-down failed"); }
};

struct NullWhat : std::exception {
  const char* what() const noexcept override { return nullptr; }
};

struct Reading {
  int value;
  bool operator==(const Reading&) const { return false; }
};

// An operator<< that runs a check of its own, which fails.
std::ostream& operator<<(std::ostream& out, const Reading& reading) {
  out << "reading(";
  HW_CHECK_GT(reading.value, 10);
  return out << reading.value << ")";
}

// Between the test that leaves a thread and the one that runs after it.
std::atomic<bool> next_test_running{false};
std::atomic<bool> thread_failed{false};

}  // namespace

HW_TEST(asserts_in_a_local_destructor) {
  { const AssertsWhenDestroyed guard; }
  HW_FAIL("not reached");
}

HW_TEST(fails_in_a_destructor_while_an_assertion_unwinds) {
  const FailsWhenDestroyed guard;
  HW_ASSERT(1 > 2);
}

HW_TEST(skips_in_a_destructor) {
  { const SkipsWhenDestroyed guard; }
  HW_FAIL("not reached");
}

HW_TEST_F(FailingTearDown, fails_in_a_fixture_destructor) {}

HW_TEST(leaves_a_thread_that_fails_later) {
  std::thread([] {
    while (!next_test_running) {
      ::usleep(1000);
    }
    HW_CHECK(false, "late");
    thread_failed = true;
  }).detach();
}

HW_TEST(runs_after_the_left_thread) {
  next_test_running = true;
  for (int i = 0; i < 5000 && !thread_failed; ++i) {
    ::usleep(1000);
  }
}

HW_TEST(throws_a_string) { throw std::string("square: 1 argument(s) expected. 1 provided."); }

HW_TEST(throws_a_c_string) { throw "frame too short"; }

HW_TEST(throws_an_exception_whose_what_is_null) { throw NullWhat(); }

HW_TEST(expects_text_from_a_null_what) { HW_ASSERT_THROWS_WITH(throw NullWhat(), NullWhat, "x"); }

HW_TEST(ends_past_the_bound_of_kept_failures) {
  const std::string half(600'000, 'x');
  HW_CHECK(false, half);
  HW_CHECK(false, half);
  HW_CHECK(false, "dropped");
  HW_ASSERT_EQ(1, 2, "the fatal one");
}

HW_TEST(shows_a_value_whose_printer_checks) { HW_ASSERT_EQ(Reading{1}, Reading{20}); }
