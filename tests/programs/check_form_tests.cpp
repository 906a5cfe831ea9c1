// A test executable for the check forms that real suites write most: conditions taken apart,
// scoped context, exception checks, floating-point checks, failures reported from outside a
// check and checks of checks. Each form fails once in a test of its own, or in a test that
// goes on after its failed checks, and passes in every_form_passes.

#include <hwsuite/hwsuite.h>
#include <hwsuite/matchers.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

int parse_port(const std::string& text) {
  if (text.empty()) {
    throw std::invalid_argument("empty port: expected digits");
  }
  int port = 0;
  for (const char c : text) {
    port = port * 10 + (c - '0');
  }
  return port;
}

bool is_open() { return false; }

double ratio() { return 0.5004; }

// A check of this suite's own, built on report_failure.
void expect_even(int value, const char* file, int line) {
  // A negative odd value also gives a non-zero remainder (-3 % 2 == -1), so it is rejected too.
  if (value % 2 != 0) {
    const std::string text = "expected an even number, got " + std::to_string(value);
    hwsuite::report_failure(file, line, text.c_str(), false);
  }
}

// A matcher of this suite's own.
struct IsEven {
  bool match(int value) const { return value % 2 == 0; }
  void describe(hwsuite::ValueWriter& out) const { out.write("an even number"); }
};

}  // namespace

HW_TEST(decomposed_comparisons_show_both_values) {
  const int port = parse_port("80");
  const unsigned count = 3;
  const char* name = "abc";
  const std::string text = "abc";
  // parse_port("80") returns 80, so this check and the next both fail.
  HW_CHECK(port == 8080);
  HW_CHECK(port != 80);
  HW_CHECK(parse_port("9000") < 1024);
  HW_CHECK(count <= 2u);
  HW_CHECK(-1 > 0u);
  // 80 + 1 = 81 is below 100, and the context reads "port 80".
  HW_CHECK(port + 1 >= 100, "port ", port);
  HW_CHECK(name == "abd");
  HW_CHECK(text == "abd");
  std::vector<int> seen{1, 2};
  // The parentheses keep the braced list's commas from splitting the macro arguments. Two elements
  // against three fails, and the assertion ends the test.
  HW_ASSERT(seen == (std::vector<int>{1, 2, 3}));
  HW_CHECK(false);  // not reached
}

HW_TEST(other_conditions_show_their_expression) {
  const int port = 80;
  const bool open = is_open();
  std::unique_ptr<int> missing;
  // The left side holds, but `open` is false from is_open().
  HW_CHECK(port == 80 && open);
  HW_CHECK(is_open());
  HW_CHECK(open);
  HW_CHECK(missing, "no value");
  HW_CHECK(port & 1);
  HW_ASSERT(port < 10 || open);
}

HW_TEST(scoped_context_shows_below_each_failure) {
  HW_INFO("reading ", 3, " of ", 4);
  int attempt = 1;
  {
    const std::string host = "example.org";
    HW_CAPTURE(host, attempt);
    attempt = 2;  // shown as it is when the check fails
    HW_CHECK(parse_port("81") == 80, "first");
  }
  // `attempt` is 2 by now, and `host` has left scope.
  HW_CHECK(attempt == 3);
  // The thread is joined before the test goes on, so its check runs while the test is still
  // running.
  std::thread other([] { HW_CHECK(parse_port("1") == 2, "on a thread"); });
  other.join();
}

HW_TEST(checks_of_exceptions_go_on) {
  // "80" parses without throwing.
  HW_CHECK_THROWS(parse_port("80"), std::invalid_argument);
  // The message, "empty port: expected digits", does not contain "missing".
  HW_CHECK_THROWS_WITH(parse_port(""), std::invalid_argument, "missing");
  HW_CHECK_NO_THROW(parse_port(""));
  HW_CHECK_THROWS_MESSAGE(parse_port(""), std::invalid_argument, "empty port");
  HW_CHECK_THROWS_MESSAGE(parse_port("1"), std::invalid_argument, "empty port");
  HW_CHECK_THROWS(parse_port("8"));
  HW_CHECK_THROWS_WITH(parse_port(""), "missing");
  // std::logic_error is a base of std::invalid_argument, so the type matches and only the text
  // differs: "a digit" against "digits".
  HW_ASSERT_THROWS_MESSAGE(parse_port(""), std::logic_error, "empty port: expected a digit");
  HW_CHECK(false);  // not reached
}

HW_TEST(floating_point_checks) {
  const double third = 1.0 / 3;
  HW_CHECK(ratio() == hwsuite::approx(0.5));
  HW_CHECK(ratio() != hwsuite::approx(0.5).epsilon(1e-3));
  // In float, 0.1f + 0.2f is about 0.3, which is 0.01 from 0.31, twice the 0.005 margin.
  HW_CHECK(0.1f + 0.2f == hwsuite::approx(0.31).margin(0.005));
  HW_CHECK_FLOAT_EQ(third, 0.3333333);
  // NaN compares unequal even to itself.
  HW_CHECK_FLOAT_EQ(std::nan(""), std::nan(""));
  HW_ASSERT_FLOAT_EQ(1.0f, 1.0001f);
}

HW_TEST(failures_reported_from_outside_a_check) {
  // The file and line are made up and passed through as given.
  expect_even(3, "tests/programs/radio.cpp", 12);
  std::thread other([] { hwsuite::report_failure(__FILE__, __LINE__, "from a thread", true); });
  other.join();
  hwsuite::report_failure(__FILE__, __LINE__, "fatal\nover two lines", true);
  HW_CHECK(false);  // not reached
}

HW_TEST(checks_of_checks) {
  // 4 is even, so expect_even reports nothing.
  HW_CHECK_FAILS(expect_even(4, "radio.cpp", 1), "even");
  // The right-hand value is 8, not 9, so the expected text is absent.
  HW_CHECK_FAILS(HW_CHECK(parse_port("7") == 8), "right: 9");
  HW_CHECK_FAILS(HW_CHECK_EQ(parse_port("7"), 8), "right: 8");  // passes: not the test's
}

HW_TEST(matchers_show_the_value_and_what_was_expected) {
  const std::string config = "host=a";
  const std::vector<int> ports{80, 443};
  const int port = 81;
  const char* name = "abc";
  // "host=a" neither contains nor starts with "port", and does not end with "b".
  HW_CHECK_THAT(config, hwsuite::contains("port"));
  HW_CHECK_THAT(config, hwsuite::starts_with("port"));
  HW_CHECK_THAT(config, hwsuite::ends_with("b"));
  HW_CHECK_THAT(config, hwsuite::matches("[a-z]+"));
  HW_CHECK_THAT(ports, hwsuite::contains(8080));
  // 443 is the second element, so `each` fails on it.
  HW_CHECK_THAT(ports, hwsuite::each(hwsuite::is_not(443)));
  HW_CHECK_THAT(ports, hwsuite::elements_are(80, hwsuite::any_of(8443, 8080)));
  // Two elements are checked against one.
  HW_CHECK_THAT(ports, hwsuite::elements_are(80));
  // 81 is odd, so IsEven rejects it.
  HW_CHECK_THAT(port, hwsuite::all_of(hwsuite::is_not(0), IsEven{}));
  HW_CHECK_THROWS_WITH(parse_port(""), std::invalid_argument, hwsuite::starts_with("missing"));
  HW_ASSERT_THAT(name, hwsuite::equals("abd"), "context");
  HW_CHECK(false);  // not reached
}

HW_TEST(every_form_passes) {
  const int port = parse_port("8080");
  const char* name = "abc";
  const std::string copy = "abc";
  HW_ASSERT(port == 8080);
  HW_CHECK(port != 80);
  HW_CHECK(port < 9000);
  HW_CHECK(port <= 8080);
  HW_CHECK(port > 80);
  HW_CHECK(port >= 8080, "context");
  HW_CHECK(-1 < 0u);
  HW_CHECK(name == copy.c_str());
  int* none = nullptr;
  HW_CHECK(none == nullptr || *none == 1);  // stops early as written
  HW_CHECK(port & 16);
  int calls = 0;
  HW_CHECK(++calls == 1);  // evaluated once
  HW_ASSERT(calls == 1);
  HW_INFO("not shown");
  HW_CAPTURE(port);
  HW_CHECK_THROWS(parse_port(""), std::invalid_argument);
  HW_CHECK_THROWS(parse_port(""), std::logic_error);
  HW_ASSERT_THROWS_MESSAGE(parse_port(""), std::invalid_argument, "empty port: expected digits");
  HW_CHECK_THROWS_MESSAGE(parse_port(""), std::exception, "empty port: expected digits");
  HW_CHECK_THROWS_WITH(parse_port(""), std::invalid_argument, "expected");
  HW_CHECK_THROWS(parse_port(""));
  HW_ASSERT_THROWS(parse_port(""));
  HW_CHECK_THROWS_WITH(parse_port(""), "expected");
  HW_ASSERT_THROWS_MESSAGE(parse_port(""), "empty port: expected digits");
  HW_CHECK_FALSE(parse_port("1") == 2);
  HW_ASSERT_FALSE(none != nullptr);
  HW_CHECK_NO_THROW(parse_port("1"));
  HW_CHECK(ratio() == hwsuite::approx(0.5).epsilon(1e-3));
  HW_CHECK(hwsuite::approx(0.5).margin(0.001) == ratio());
  HW_CHECK(0.1 + 0.2 == hwsuite::approx(0.3));
  // In double, 0.1 + 0.2 is 0.30000000000000004, so exact inequality holds, while approx and
  // FLOAT_EQ accept it.
  HW_CHECK(0.1 + 0.2 != 0.3);
  HW_CHECK(std::numeric_limits<double>::infinity() == hwsuite::approx(HUGE_VAL));
  HW_CHECK_FLOAT_EQ(0.1 + 0.2, 0.3);
  HW_ASSERT_FLOAT_EQ(0.1f + 0.2f, 0.3f);
  // IEEE negative and positive zero compare equal.
  HW_CHECK_FLOAT_EQ(-0.0, 0.0);
  HW_CHECK_FAILS(HW_ASSERT(port == 1), "left: 8080");
  HW_CHECK_FAILS(hwsuite::report_failure("a.cpp", 1, "custom", true), "a.cpp:1: custom");
  HW_CHECK_FAILS(HW_FAIL("gone"), "gone");
  const std::string config = "host=a";
  const std::vector<int> ports{80, 443};
  HW_CHECK_THAT(config, hwsuite::contains("host"));
  HW_CHECK_THAT(config, hwsuite::starts_with("host"));
  HW_CHECK_THAT(config, hwsuite::ends_with("=a"));
  HW_CHECK_THAT(config, hwsuite::matches("[a-z]+=[a-z]"));
  HW_CHECK_THAT(config, hwsuite::is_not(hwsuite::matches("[a-z]+")));
  HW_CHECK_THAT(ports, hwsuite::contains(443));
  HW_CHECK_THAT(ports, hwsuite::each(hwsuite::any_of(80, 443)));
  // 443 is odd and equals 443, so both parts of all_of hold for it.
  HW_CHECK_THAT(ports, hwsuite::elements_are(80, hwsuite::all_of(hwsuite::is_not(IsEven{}), 443)));
  HW_CHECK_THAT(ports, hwsuite::elements_are(IsEven{}, hwsuite::is_not(IsEven{})));
  HW_CHECK_THAT(std::vector<int>{}, hwsuite::elements_are());
  HW_CHECK_THAT(port, IsEven{});
  HW_ASSERT_THAT(name, hwsuite::equals(copy.c_str()));
  HW_CHECK_THROWS_MESSAGE(parse_port(""), std::invalid_argument,
                          hwsuite::matches("empty port: .*"));
  HW_CHECK_FAILS(HW_CHECK_THAT(81, IsEven{}), "  expected: an even number");
}
