// A test executable with a table of failing checks of every kind, the passing forms of each,
// and skips, for the process-level tests of what each failure shows.

#include <hwsuite/hwsuite.h>

#include <array>
#include <cstdio>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Each kind of input throws a different kind of value: std::invalid_argument, std::runtime_error,
// or a plain int that derives from no std::exception. This gives the exception checks three cases
// to tell apart.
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

// Handle has an == but neither an operator<< nor a Printer, unlike Point and Celsius.
struct Handle {
  int id;
  bool operator==(const Handle&) const = default;
};

}  // namespace

// This specialization prints Celsius through ValueWriter. value() returns something write() can be
// chained on.
template <>
struct hwsuite::Printer<Celsius> {
  static void print(ValueWriter& out, const Celsius& value) {
    out.value(value.degrees).write(" C");
  }
};

// 8080 is not below 1024.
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
// 7 is an int, not a std::exception.
HW_TEST(throws_fails_on_a_foreign_exception) {
  HW_ASSERT_THROWS(parse_port("code"), std::invalid_argument);
}
HW_TEST(throws_with_fails_on_the_text) {
  HW_ASSERT_THROWS_WITH(parse_port(""), std::invalid_argument, "missing port");
}
HW_TEST(no_throw_fails) { HW_ASSERT_NO_THROW(parse_port("")); }
HW_TEST(eq_with_context_fails) {
  const std::string line = "port=80";
  HW_ASSERT_EQ(parse_port("80"), 8080, "line ", 3, ": ", line);
}
HW_TEST(assert_with_context_fails) { HW_ASSERT(parse_port("1") == 2, "after ", 2.5, " s"); }
HW_TEST(fail_with_context_fails) { HW_FAIL("no reply", " from ", std::string_view("radio")); }
HW_TEST(checks_go_on_then_an_assertion_ends_the_test) {
  HW_CHECK(parse_port("1") == 2);
  HW_CHECK_EQ(1, 1);
  HW_CHECK_EQ(parse_port("12"), 13);
  HW_CHECK_NE(4, 4);
  HW_CHECK_LT(5, 5);
  HW_CHECK_LE(6, 5);
  HW_CHECK_GT(5, 6);
  HW_CHECK_GE(5, 6, "context");
  // 1.0 and 2.0 are 1.0 apart, more than 0.5.
  HW_CHECK_NEAR(1.0, 2.0, 0.5);
  HW_ASSERT_NE(7, 7);
  HW_CHECK(false);  // not reached
}
HW_TEST(only_checks_fail) {
  HW_CHECK_EQ(1, 2);
  std::printf("after the check\n");
}
HW_TEST(values_of_each_shape) {
  HW_CHECK_EQ((std::vector<int>{1, 2, 3}), (std::vector<int>{1, 2}));
  HW_CHECK_EQ((std::array<double, 2>{0.5, 1}), (std::array<double, 2>{0.5, 2}));
  HW_CHECK_EQ((std::pair<int, std::string>{1, "one"}), (std::pair<int, std::string>{1, "uno"}));
  HW_CHECK_EQ(std::optional<int>(3), std::optional<int>());
  HW_CHECK_EQ(std::string_view("tab\there"), std::string_view("tab"));
  HW_CHECK_EQ(std::string("caf\xc3\xa9 \xff\xfe \xc2\x85 \xe2\x82"), std::string("caf\xc3\xa9"));
  HW_CHECK_EQ((Point{1, 2}), (Point{2, 1}));
  HW_CHECK_EQ(Celsius{21.5}, Celsius{-3});
  HW_CHECK_EQ(Handle{1}, Handle{2});
  HW_CHECK_EQ((std::vector<std::optional<Point>>{Point{0, 0}, std::nullopt}),
              (std::vector<std::optional<Point>>{}));
}
HW_TEST(c_strings_compare_by_content) {
  const std::string text = "abc";
  const char* pointer = text.c_str();
  char buffer[] = "abc";
  HW_ASSERT_EQ(pointer, "abc");
  // The array and the pointer sit at different addresses but hold the same characters.
  HW_ASSERT_EQ(buffer, pointer);
  HW_ASSERT_NE(pointer, "abd");
  HW_ASSERT_EQ(pointer, "abd");
}
HW_TEST(a_check_on_another_thread_fails_the_test) {
  // This is read only after join(), so it shows whether the lambda got past its assertion.
  int reached = 0;
  std::thread([&] {
    HW_ASSERT_EQ(parse_port("2"), 3, "on the worker thread");
    reached = 1;
  }).join();
  std::printf("the test went on; the thread stopped at its check: %d\n", reached);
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
  // |5 - 7| is exactly 2, so the bound counts as inclusive when this passes.
  HW_ASSERT_NEAR(5, 7, 2);
  HW_ASSERT_THROWS(parse_port(""), std::invalid_argument);
  // std::logic_error is a base of std::invalid_argument.
  HW_ASSERT_THROWS(parse_port(""), std::logic_error);
  HW_ASSERT_THROWS(parse_port("code"), int);
  // runtime_error derives from std::exception, and its message contains "not a number".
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
HW_TEST(skips_itself) {
  HW_SKIP("no rig attached");
  HW_FAIL("not reached");
}
HW_TEST_SHOULD_FAIL(should_fail_but_skips, "anything") { HW_SKIP("not today"); }
HW_TEST_SHOULD_FAIL(should_fail_matches_the_check_text, "right: 1024") { HW_ASSERT_LT(2048, 1024); }
// The failure text of 2048 < 1024 is matched against "check_tests.cpp" here.
HW_TEST_SHOULD_FAIL(should_fail_never_matches_the_file_name, "check_tests.cpp") {
  HW_ASSERT_LT(2048, 1024);
}
// "boom" does not contain "exception".
HW_TEST_SHOULD_FAIL(should_fail_never_matches_the_harness_words, "exception") {
  throw std::runtime_error("boom");
}
