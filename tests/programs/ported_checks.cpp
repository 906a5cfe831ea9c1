// Checks as a doctest suite writes them, failing where marked. tests/programs/ported_checks.cpp
// is this file with the framework's macro names replaced by hwsuite's and nothing else changed
// (tests/test_ported_checks.py holds the table of names and checks that this is so): the port
// must fail the same checks and show the same values. Built with doctest, this file's main()
// comes from -DDOCTEST_CONFIG_IMPLEMENT_WITH_MAIN. Both files are kept as written (a formatter's
// alignment would differ between them).

// clang-format off

#include <hwsuite/hwsuite.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

int parse_port(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    throw std::invalid_argument("not a port: " + text);
  }
  return std::stoi(text);
}

std::string greet(const std::string& name) { return "hello, " + name; }

double ratio(int a, int b) { return static_cast<double>(a) / static_cast<double>(b); }

struct Ports {
  std::vector<int> open{80, 443};
};

}  // namespace

HW_TEST_CASE("comparisons show both values") {
  const int port = parse_port("8080");
  HW_CHECK(port == 8080);
  HW_CHECK(port == 8081);  // fails
  HW_CHECK(port != 8080);  // fails
  HW_CHECK(port < 80);     // fails
  HW_CHECK(port <= 8080);
  HW_CHECK(port > 9000);  // fails
  HW_CHECK(port >= 8080);
  HW_CHECK_EQ(port, 8080);
  HW_CHECK_NE(port, 8080);  // fails
  HW_CHECK_LT(port, 9000);
  HW_CHECK_GE(port, 9000);  // fails
}

HW_TEST_CASE("text") {
  const std::string greeting = greet("world");
  HW_CHECK(greeting == "hello, world");
  HW_CHECK(greeting == "hello, there");  // fails
  HW_CHECK(greeting.size() == 12u);
  HW_CHECK(greeting.size() == 13u);  // fails
  HW_CHECK(greeting.substr(0, 5) != "hello");  // fails
}

HW_TEST_CASE("conditions that are not one comparison") {
  const std::vector<int> ports{80, 443};
  HW_CHECK(!ports.empty());
  HW_CHECK(ports.empty());  // fails
  HW_CHECK_FALSE(ports.empty());
  HW_CHECK_FALSE(ports.size() == 2u);  // fails
  HW_CHECK((ports.size() == 2u && ports[0] == 443));  // fails
  HW_CHECK(ports.size() == 3u, "two ports are open");  // fails
}

HW_TEST_CASE("floating point") {
  HW_CHECK(ratio(1, 3) == hwsuite::approx(0.3333).epsilon(0.001));
  HW_CHECK(ratio(1, 3) == hwsuite::approx(0.3));  // fails
  HW_CHECK(ratio(1, 2) == hwsuite::approx(0.5));
  HW_CHECK(ratio(1, 2) != hwsuite::approx(0.5));  // fails
}

HW_TEST_CASE("exceptions") {
  HW_CHECK_THROWS(parse_port("http"));
  HW_CHECK_THROWS(parse_port("80"));  // fails
  HW_CHECK_THROWS(parse_port("http"), std::invalid_argument);
  HW_CHECK_THROWS(parse_port("http"), std::out_of_range);  // fails
  HW_CHECK_THROWS_MESSAGE(parse_port("http"), "not a port: http");
  HW_CHECK_THROWS_MESSAGE(parse_port("http"), "not a port");  // fails
  HW_CHECK_THROWS_MESSAGE(parse_port("80"), "not a port: 80");  // fails
  HW_CHECK_NO_THROW(parse_port("80"));
  HW_CHECK_NO_THROW(parse_port("http"));  // fails
}

HW_TEST_CASE("context") {
  HW_INFO("reading the ports of ", "example.org");
  for (int i = 0; i < 3; ++i) {
    HW_CAPTURE(i);
    HW_CHECK(i < 2);  // fails
  }
}

HW_TEST_CASE("sections") {
  std::vector<int> ports{80};
  HW_SECTION("one more") {
    ports.push_back(443);
    HW_CHECK(ports.size() == 2u);
  }
  HW_SECTION("one fewer") {
    ports.pop_back();
    HW_CHECK(ports.size() == 1u);  // fails
  }
}

HW_TEST_CASE_F(Ports, "a fixture") {
  HW_CHECK(open.size() == 2u);
  HW_CHECK(open[1] == 8443);  // fails
}

HW_TEST_CASE("require stops the test") {
  HW_ASSERT(parse_port("80") == 80);
  HW_ASSERT_FALSE(parse_port("80") == 80);  // fails
  HW_CHECK(false);
}

HW_TEST_CASE("require_throws stops the test") {
  HW_ASSERT_THROWS_MESSAGE(parse_port("x"), "not a port: y");  // fails
  HW_CHECK(false);
}

HW_TEST_CASE("a failure by hand") {
  HW_FAIL("the device did not answer");  // fails
  HW_CHECK(false);
}
