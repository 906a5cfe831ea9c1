// Every marker and every check, passing and failing, written in C++14, so that one program can
// be built in each standard and its reports compared. The values shown are the same in every
// standard: types that appear later in the library (optional, string_view) are stood in for by
// types of the same shape, which the header recognises by their shape.

#include <hwsuite/hwsuite.h>

#include <array>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Empty text throws std::invalid_argument, "code" throws an int, and any other text goes to
// std::stoi, which throws on text that is not a number.
int parse_port(const std::string& text) {
  if (text.empty()) {
    throw std::invalid_argument("empty port");
  }
  if (text == "code") {
    throw 7;
  }
  return std::stoi(text);
}

enum class Band : unsigned char { low = 1, high = 2 };

struct Point {
  int x;
  int y;
};
// With == and <<, a Point can be compared and shown as "Point(1, 2)".
bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "Point(" << point.x << ", " << point.y << ")";
}

struct Celsius {
  double degrees;
};
// Celsius has == but no <<; the Printer specialisation below says how it is shown.
bool operator==(const Celsius& a, const Celsius& b) { return a.degrees == b.degrees; }

// The shape of std::optional and of std::string_view.
struct MaybePort {
  bool present;
  int port;
  bool has_value() const { return present; }
  const int& operator*() const { return port; }
};
// The port is ignored when absent, so {false, 5} equals {false, 0}.
bool operator==(const MaybePort& a, const MaybePort& b) {
  return a.present == b.present && (!a.present || a.port == b.port);
}

struct Text {
  const char* text;
  unsigned long count;
  const char* data() const { return text; }
  unsigned long size() const { return count; }
  unsigned long length() const { return count; }
};
// Only the first count characters are compared, so {"tab\there", 3} equals {"tab", 3}.
bool operator==(const Text& a, const Text& b) {
  return std::string(a.text, a.count) == std::string(b.text, b.count);
}

// A range whose elements are of its own type.
struct Tree {
  // Iterating a Tree yields Trees, and == compares the children recursively through vector's ==.
  std::vector<Tree> children;
  std::vector<Tree>::const_iterator begin() const { return children.begin(); }
  std::vector<Tree>::const_iterator end() const { return children.end(); }
};
bool operator==(const Tree& a, const Tree& b) { return a.children == b.children; }

struct Radio {
  int channel = 11;
  // The body of a_fixture_per_test sets channel to 12, so this check fails in that test's
  // tear-down.
  ~Radio() { HW_CHECK_EQ(channel, 11, "the tear-down sees the body's change"); }
};

struct Port {
  const char* name;
  int number;
};
// "odd" fails the HW_ASSERT_NE against 7 in each_port_parses, with its name as context.
const Port k_ports[] = {{"http", 80}, {"https", 443}, {"odd", 7}};
// 12 fails the HW_ASSERT_LT(channel, 12) of each_channel_is_low.
const std::array<int, 3> k_channels = {{1, 6, 12}};

}  // namespace

template <>
struct hwsuite::Printer<Celsius> {
  // Writes the degrees followed by " C".
  static void print(ValueWriter& out, const Celsius& value) {
    out.value(value.degrees).write(" C");
  }
};

HW_TEST(outside_any_suite) { HW_ASSERT(parse_port("80") == 80); }

HW_SUITE(radio::link);

HW_TEST(every_passing_form_passes) {
  HW_ASSERT(parse_port("1") == 1, "context");
  HW_ASSERT_EQ(1, 1u);
  HW_ASSERT_NE(1, 2);
  // A signed value compared with an unsigned one; with the built-in <, -1 would convert to a huge
  // unsigned value.
  HW_ASSERT_LT(-1, 0u);
  HW_ASSERT_LE(1, 1);
  HW_ASSERT_GT(2.5, 2);
  HW_ASSERT_GE(std::string("b"), std::string("a"));
  // |2.3 - 2.25| = 0.05, within 0.125.
  HW_ASSERT_NEAR(2.3, 2.25, 0.125);
  HW_ASSERT_THROWS(parse_port(""), std::invalid_argument);
  HW_ASSERT_THROWS(parse_port("code"), int, "context");
  // std::invalid_argument derives from std::logic_error, and "empty" is in "empty port".
  HW_ASSERT_THROWS_WITH(parse_port(""), std::logic_error, "empty");
  HW_ASSERT_NO_THROW(parse_port("80"));
  HW_CHECK(true);
  HW_CHECK_EQ((Point{1, 2}), (Point{1, 2}));
  HW_CHECK_NE("a", "b");
  HW_CHECK_LT(1, 2);
  HW_CHECK_LE(2, 2);
  HW_CHECK_GT(3, 2);
  HW_CHECK_GE(3, 3);
  // |1.0 - 1.25| = 0.25, exactly at the tolerance.
  HW_CHECK_NEAR(1.0, 1.25, 0.25, "context");
}

HW_TEST(checks_go_on_then_an_assertion_ends_the_test) {
  HW_CHECK(parse_port("1") == 2, "after ", 2.5, " s");
  HW_CHECK_EQ(parse_port("12"), 13, "line ", 3, ": ", std::string("port=12"));
  HW_CHECK_NE(4, 4);
  HW_CHECK_LT(5, 5);
  HW_CHECK_LE(6, 5);
  // -1 against 0u again, now as a failing check.
  HW_CHECK_GT(-1, 0u);
  HW_CHECK_GE(std::string("abc"), std::string("abd"), Text{"context", 7});
  // |1.0 - 2.0| = 1, beyond 0.5.
  HW_CHECK_NEAR(1.0, 2.0, 0.5);
  HW_ASSERT_NE(7, 7);
  HW_CHECK(false);  // not reached
}

HW_TEST(each_assertion_fails_in_its_own_way) {
  HW_CHECK_EQ(true, false);
  HW_CHECK_EQ('a', 'b');
  HW_CHECK_EQ(Band::low, Band::high);
  HW_CHECK_EQ(0.1f, 0.25f);
  HW_CHECK_EQ(1.5L, 2.5L);
  HW_CHECK_EQ("abc", "abd");
  // One line, so that g++ and clang give the check the same line.
  // clang-format off
  HW_CHECK_EQ(std::numeric_limits<long long>::min(), std::numeric_limits<unsigned long long>::max());
  // clang-format on
  HW_CHECK_EQ((std::vector<int>{1, 2, 3}), (std::vector<int>{1, 2}));
  HW_CHECK_EQ((std::array<double, 2>{{0.5, 1}}), (std::array<double, 2>{{0.5, 2}}));
  HW_CHECK_EQ((std::pair<int, std::string>{1, "one"}), (std::pair<int, std::string>{1, "uno"}));
  HW_CHECK_EQ((MaybePort{true, 3}), (MaybePort{false, 0}));
  HW_CHECK_EQ((Text{"tab\there", 8}), (Text{"tab", 3}));
  HW_CHECK_EQ((Point{1, 2}), (Point{2, 1}));
  HW_CHECK_EQ(Celsius{21.5}, Celsius{-3});
  // The left tree has two children and the right has none.
  HW_CHECK_EQ((Tree{{Tree{}, Tree{{Tree{}}}}}), Tree{});
#ifdef __SIZEOF_INT128__
  // Only where the compiler provides __int128; __extension__ marks the non-standard type.
  __extension__ typedef __int128 Wide;
  // 2^100 against -2^100, both beyond 64 bits.
  HW_CHECK_EQ(static_cast<Wide>(1) << 100, -(static_cast<Wide>(1) << 100));
#endif
  const double infinity = std::numeric_limits<double>::infinity();
  // The difference of two equal infinities is NaN.
  HW_CHECK_NEAR(infinity, infinity, 1.0);
  HW_CHECK_NEAR(-infinity, infinity, 1.0);
  HW_ASSERT_THROWS(parse_port("80"), std::invalid_argument);
}

// parse_port("code") throws an int, which is not a std::exception.
HW_TEST(throws_the_wrong_exception) { HW_ASSERT_THROWS(parse_port("code"), std::exception); }
HW_TEST(throws_with_other_text) {
  // The message is "empty port", which does not contain "missing".
  HW_ASSERT_THROWS_WITH(parse_port(""), std::invalid_argument, "missing", "context");
}
HW_TEST(throws_when_it_should_not) { HW_ASSERT_NO_THROW(parse_port(""), "context"); }
HW_TEST(fails_with_a_message) { HW_FAIL("no reply", " from ", std::string("radio")); }
HW_TEST(fails_with_an_exception) { throw std::runtime_error("decoder out of range"); }
HW_TEST(skips_itself) {
  HW_SKIP("no rig attached");
  HW_FAIL("not reached");
}

// "first" fails because set_up is 1; "inner" checks the same value and passes.
HW_TEST(sections_each_path) {
  const int set_up = 1;
  HW_SECTION("first") { HW_CHECK_EQ(set_up, 2, "context"); }
  HW_SECTION("second") {
    HW_SECTION("inner") { HW_ASSERT_EQ(set_up, 1); }
  }
}
HW_TEST(dies_and_exits) {
  HW_ASSERT_DIES(std::abort(), "");
  HW_ASSERT_EXITS(std::exit(3), 3, "");
  // parse_port("80") returns normally, so nothing dies.
  HW_CHECK_DIES(parse_port("80"), "", "context");
}

HW_TEST_SHOULD_FAIL(should_fail_and_does) { HW_FAIL("anything"); }
// 2048 < 1024 is false.
HW_TEST_SHOULD_FAIL(should_fail_with_the_text, "right: 1024") { HW_ASSERT_LT(2048, 1024); }
HW_TEST_SHOULD_FAIL(should_fail_but_passes) {}
HW_TEST_IGNORED(ignored) { HW_FAIL("an ignored test ran"); }

HW_TEST_F(Radio, a_fixture_per_test) {
  HW_ASSERT_EQ(channel, 11);
  channel = 12;
}

HW_TEST_EACH(each_port_parses, k_ports, port) {
  // A round trip through std::to_string.
  HW_ASSERT_EQ(parse_port(std::to_string(port.number)), port.number);
  HW_ASSERT_NE(port.number, 7, port.name);
}

HW_TEST_EACH(each_channel_is_low, k_channels, channel) { HW_ASSERT_LT(channel, 12); }

HW_BENCH(parse_speed, bench) {
  bench.iter([] { hwsuite::do_not_optimize(parse_port("8080")); });
}

namespace sweep {
// A suite named in namespace sweep, apart from radio::link.
HW_SUITE(radio::sweep);
HW_TEST(a_namespace_has_its_own_suite) { HW_ASSERT(true); }
}  // namespace sweep
