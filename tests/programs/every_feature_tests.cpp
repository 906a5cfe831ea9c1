// A test executable that uses every marker and every check the README documents, for the
// approved outputs (tests/test_approved_output.py): suites, fixtures, tables, skips (in a
// fixture and in a table too), should-fail tests both ways, a benchmark, each check failing
// with its values and context, and a check failing in a destructor while an exception unwinds.
// A new marker or check gets a test here, and the approved files are made again (see
// tests/README.md).
//
// Two tests act only when their variable is set, so that every other run is the same:
// EVERY_FEATURE_HANG makes "run::hangs_when_asked" wait past any time limit, and
// EVERY_FEATURE_INTERRUPT makes "run::interrupts_when_asked" send SIGTERM to the harness (its
// worker's parent) and wait to be stopped. Names matter: tests start in name order, so on one
// thread the interruption always comes after the same tests and before the same others.

#include <hwsuite/hwsuite.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

int parse_port(std::string_view text) {
  if (text.empty()) {
    throw std::invalid_argument("empty port");
  }
  if (text == "http") {
    throw std::runtime_error("a name, not a number");
  }
  if (text == "code") {
    throw 7;
  }
  int port = 0;
  for (const char c : text) {
    port = port * 10 + (c - '0');
  }
  return port;
}

struct Point {
  int x;
  int y;
  bool operator==(const Point&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "Point(" << point.x << ", " << point.y << ")";
}

struct Celsius {
  double degrees;
  bool operator==(const Celsius&) const = default;
};

struct Opaque {
  int id;
  bool operator==(const Opaque&) const = default;
};

// Waits until the harness ends this test's worker (a minute at most).
void wait_to_be_stopped() {
  for (int second = 0; second < 60; ++second) {
    ::sleep(1);
  }
}

}  // namespace

template <>
struct hwsuite::Printer<Celsius> {
  static void print(ValueWriter& out, const Celsius& value) {
    out.value(value.degrees).write(" C");
  }
};

HW_TEST(passes_outside_any_suite) { HW_ASSERT_EQ(parse_port("80"), 80); }

HW_BENCH(sums_ports, bench) {
  unsigned total = 0;
  bench.iter([&] {
    total += static_cast<unsigned>(parse_port("8080"));
    hwsuite::do_not_optimize(total);
  });
  std::printf("the benchmark ran its body %s\n", total == 8080u ? "once" : "more than once");
}

namespace checks {
HW_SUITE(checks);

HW_TEST(assert_fails_with_context) { HW_ASSERT(parse_port("1") == 2, "after ", 2.5, " s"); }
HW_TEST(eq_fails) {
  const std::string line = "port=80";
  HW_ASSERT_EQ(parse_port("80"), 8080, "line ", 3, ": ", line);
}
HW_TEST(ne_fails) { HW_ASSERT_NE(parse_port("7"), 7); }
HW_TEST(lt_fails) { HW_ASSERT_LT(parse_port("8080"), 1024); }
HW_TEST(le_fails) { HW_ASSERT_LE(3, 2); }
HW_TEST(gt_fails) { HW_ASSERT_GT(-1, 0u); }
HW_TEST(ge_fails) { HW_ASSERT_GE(std::string("abc"), std::string("abd")); }
HW_TEST(near_fails) {
  const double reading = 2.5;
  HW_ASSERT_NEAR(reading, 2.25, 0.125);
}
HW_TEST(throws_fails_on_nothing) { HW_ASSERT_THROWS(parse_port("80"), std::invalid_argument); }
HW_TEST(throws_fails_on_another_type) {
  HW_ASSERT_THROWS(parse_port("http"), std::invalid_argument);
}
HW_TEST(throws_with_fails_on_the_text) {
  HW_ASSERT_THROWS_WITH(parse_port(""), std::invalid_argument, "missing port");
}
HW_TEST(no_throw_fails) { HW_ASSERT_NO_THROW(parse_port("code")); }
HW_TEST(fail_fails_with_context) { HW_FAIL("no reply", " from ", std::string_view("radio")); }
HW_TEST(checks_go_on_then_an_assertion_ends_the_test) {
  std::printf("before the checks\n");
  HW_CHECK(parse_port("1") == 2);
  HW_CHECK_EQ(1, 1);
  HW_CHECK_EQ(parse_port("12"), 13);
  HW_CHECK_NE(4, 4);
  HW_CHECK_LT(5, 5);
  HW_CHECK_LE(6, 5);
  HW_CHECK_GT(5, 6);
  HW_CHECK_GE(5, 6, "context");
  HW_CHECK_NEAR(1.0, 2.0, 0.5);
  HW_ASSERT_NE(7, 7);
  HW_CHECK(false);  // not reached
}
HW_TEST(values_of_each_shape) {
  HW_CHECK_EQ((std::vector<int>{1, 2, 3}), (std::vector<int>{1, 2}));
  HW_CHECK_EQ((std::array<double, 2>{0.5, 1}), (std::array<double, 2>{0.5, 2}));
  HW_CHECK_EQ((std::map<std::string, int>{{"a", 1}}), (std::map<std::string, int>{}));
  HW_CHECK_EQ((std::pair<int, std::string>{1, "one"}), (std::pair<int, std::string>{1, "uno"}));
  HW_CHECK_EQ(std::optional<int>(3), std::optional<int>());
  HW_CHECK_EQ(std::string_view("tab\there"), std::string_view("tab"));
  HW_CHECK_EQ('a', 'b');
  HW_CHECK_EQ(true, false);
  HW_CHECK_EQ(static_cast<const void*>(nullptr), reinterpret_cast<const void*>(0x10));
  HW_CHECK_EQ((Point{1, 2}), (Point{2, 1}));
  HW_CHECK_EQ(Celsius{21.5}, Celsius{-3});
  HW_CHECK_EQ(Opaque{1}, Opaque{2});
  const char* text = "abc";
  char buffer[] = "abc";
  HW_CHECK_EQ(buffer, text);  // compared by contents: passes
  HW_CHECK_EQ(text, "abd");
}
HW_TEST(fails_on_another_thread) {
  int reached = 0;
  std::thread([&] {
    HW_ASSERT_EQ(parse_port("2"), 3, "on the thread");
    reached = 1;
  }).join();
  std::printf("the test went on; the thread stopped at its check: %d\n", reached);
}
HW_TEST(fails_in_a_destructor_while_an_exception_unwinds) {
  struct ClosesThePort {
    ~ClosesThePort() { HW_ASSERT(parse_port("1") == 0, "the port stayed open"); }
  };
  const ClosesThePort closes;
  throw std::runtime_error("the reply timed out");
}
HW_TEST(every_passing_form_passes) {
  const double reading = 2.3;
  HW_ASSERT(parse_port("1") == 1, "context");
  HW_ASSERT_EQ(1, 1u);
  HW_ASSERT_NE(1, 2);
  HW_ASSERT_LT(-1, 0u);
  HW_ASSERT_LE(1, 1);
  HW_ASSERT_GT(2.5, 2);
  HW_ASSERT_GE(std::string("b"), std::string("a"));
  HW_ASSERT_NEAR(reading, 2.25, 0.125);
  HW_ASSERT_THROWS(parse_port(""), std::logic_error);
  HW_ASSERT_THROWS(parse_port("code"), int);
  HW_ASSERT_THROWS_WITH(parse_port("http"), std::exception, "not a number");
  HW_ASSERT_NO_THROW(parse_port("80"));
  HW_CHECK(true);
  HW_CHECK_EQ((Point{1, 2}), (Point{1, 2}));
  HW_CHECK_NE("a", "b");
  HW_CHECK_LT(1, 2);
  HW_CHECK_LE(2, 2);
  HW_CHECK_GT(3, 2);
  HW_CHECK_GE(3, 3);
  HW_CHECK_NEAR(1.0, 1.25, 0.25, "context");
}
HW_TEST(throws_an_exception) { throw std::out_of_range("decoder out of range"); }
HW_TEST(throws_something_else) { throw 42; }
}  // namespace checks

namespace verdicts {
HW_SUITE(verdicts);

HW_TEST(passes_and_prints) {
  std::printf("printed to stdout\n");
  std::fprintf(stderr, "printed to stderr\n");
}
HW_TEST(skips_itself) {
  std::printf("output of a skipped test\n");
  HW_SKIP("no rig attached");
  HW_FAIL("not reached");
}
HW_TEST_IGNORED(ignored_test) { std::printf("the ignored test ran\n"); }
HW_TEST_SHOULD_FAIL(should_fail_and_does, "too short") {
  throw std::length_error("frame too short");
}
HW_TEST_SHOULD_FAIL(should_fail_with_any_failure) { HW_ASSERT_EQ(1, 2); }
HW_TEST_SHOULD_FAIL(should_fail_but_passes) { std::printf("passed, but should have failed\n"); }
HW_TEST_SHOULD_FAIL(should_fail_with_other_text, "too short") { HW_FAIL("too long"); }
HW_TEST_SHOULD_FAIL(should_fail_but_skips, "anything") { HW_SKIP("not today"); }
}  // namespace verdicts

namespace fixtures {
HW_SUITE(radio::fixture);

struct Radio {
  Radio() : port(parse_port("8080")) { std::printf("set up on port %d\n", port); }
  ~Radio() { std::printf("torn down\n"); }
  int port;
};

struct RadioThatFailsToClose {
  ~RadioThatFailsToClose() { HW_CHECK_EQ(open_handles, 0, "at tear-down"); }
  int open_handles = 1;
};

struct RadioThatFailsToOpen {
  RadioThatFailsToOpen() { HW_ASSERT(parse_port("0") > 0, "no port at set-up"); }
};

struct RadioThatThrowsAtTearDown {
  ~RadioThatThrowsAtTearDown() noexcept(false) { throw std::runtime_error("the port jammed"); }
};

HW_TEST_F(Radio, passes_with_its_members) { HW_ASSERT_EQ(port, 8080); }
HW_TEST_F(Radio, fails_in_the_body) { HW_ASSERT_EQ(port, 80); }
HW_TEST_F(Radio, skips_inside_the_fixture) {
  std::printf("the body ran on port %d\n", port);
  HW_SKIP("the rig is busy");
}
HW_TEST_F(RadioThatFailsToClose, fails_at_tear_down) { open_handles = 2; }
HW_TEST_F(RadioThatFailsToClose, fails_in_the_body_and_at_tear_down) { HW_FAIL("no reply"); }
HW_TEST_F(RadioThatFailsToOpen, fails_at_set_up) { HW_FAIL("not reached"); }
HW_TEST_F(RadioThatThrowsAtTearDown, throws_at_tear_down) {}
}  // namespace fixtures

namespace tables {
HW_SUITE(codec::ports);

struct Port {
  const char* name;
  const char* text;
  int value;
};
constexpr Port k_ports[] = {{"http", "80", 80}, {"high", "8080", 8080}, {"wrong", "443", 444}};
HW_TEST_EACH(parses, k_ports, port) { HW_ASSERT_EQ(parse_port(port.text), port.value); }

// Twelve cases labelled by index: "t::10" comes before "t::2" in name order.
constexpr std::array<int, 12> k_digits = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
HW_TEST_EACH(parses_digits, k_digits, digit) {
  HW_ASSERT_EQ(parse_port(std::to_string(digit)), digit);
}

struct Rig {
  std::string name;
  bool attached;
};
const Rig k_rigs[] = {{"bench", true}, {"field", false}};
HW_TEST_EACH(uses_the_rig, k_rigs, rig) {
  if (!rig.attached) {
    HW_SKIP("the rig is not attached");
  }
  std::printf("using the %s rig\n", rig.name.c_str());
}
}  // namespace tables

namespace run {
HW_SUITE(run);

HW_TEST(hangs_when_asked) {
  if (std::getenv("EVERY_FEATURE_HANG") != nullptr) {
    std::printf("before the hang\n");
    std::fflush(stdout);
    wait_to_be_stopped();
  }
}
HW_TEST(registers_an_exit_handler) {
  // Runs when the worker that ran this test ends (in process, when the harness ends): its
  // output reaches the harness's standard error.
  std::atexit([] { std::fprintf(stderr, "the exit handler of a test ran\n"); });
}
HW_TEST(interrupts_when_asked) {
  if (std::getenv("EVERY_FEATURE_INTERRUPT") != nullptr) {
    std::printf("before the interruption\n");
    std::fflush(stdout);
    ::kill(::getppid(), SIGTERM);
    wait_to_be_stopped();
  }
}
}  // namespace run
