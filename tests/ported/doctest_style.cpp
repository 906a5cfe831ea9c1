// Checks as a doctest suite writes them, failing where marked. tests/programs/ported_checks.cpp
// is this file with the framework's macro names replaced by hwsuite's and nothing else changed
// (tests/test_ported_checks.py holds the table of names and checks that this is so): the port
// must fail the same checks and show the same values. Built with doctest, this file's main()
// comes from -DDOCTEST_CONFIG_IMPLEMENT_WITH_MAIN. Both files are kept as written (a formatter's
// alignment would differ between them).

// clang-format off

#include <doctest/doctest.h>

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

TEST_CASE("comparisons show both values") {
  const int port = parse_port("8080");
  CHECK(port == 8080);
  CHECK(port == 8081);  // fails
  CHECK(port != 8080);  // fails
  CHECK(port < 80);     // fails
  CHECK(port <= 8080);
  CHECK(port > 9000);  // fails
  CHECK(port >= 8080);
  CHECK_EQ(port, 8080);
  CHECK_NE(port, 8080);  // fails
  CHECK_LT(port, 9000);
  CHECK_GE(port, 9000);  // fails
}

TEST_CASE("text") {
  const std::string greeting = greet("world");
  CHECK(greeting == "hello, world");
  CHECK(greeting == "hello, there");  // fails
  CHECK(greeting.size() == 12u);
  CHECK(greeting.size() == 13u);  // fails
  CHECK(greeting.substr(0, 5) != "hello");  // fails
}

TEST_CASE("conditions that are not one comparison") {
  const std::vector<int> ports{80, 443};
  CHECK(!ports.empty());
  CHECK(ports.empty());  // fails
  CHECK_FALSE(ports.empty());
  CHECK_FALSE(ports.size() == 2u);  // fails
  CHECK((ports.size() == 2u && ports[0] == 443));  // fails
  CHECK_MESSAGE(ports.size() == 3u, "two ports are open");  // fails
}

TEST_CASE("floating point") {
  CHECK(ratio(1, 3) == doctest::Approx(0.3333).epsilon(0.001));
  CHECK(ratio(1, 3) == doctest::Approx(0.3));  // fails
  CHECK(ratio(1, 2) == doctest::Approx(0.5));
  CHECK(ratio(1, 2) != doctest::Approx(0.5));  // fails
}

TEST_CASE("exceptions") {
  CHECK_THROWS(parse_port("http"));
  CHECK_THROWS(parse_port("80"));  // fails
  CHECK_THROWS_AS(parse_port("http"), std::invalid_argument);
  CHECK_THROWS_AS(parse_port("http"), std::out_of_range);  // fails
  CHECK_THROWS_WITH(parse_port("http"), "not a port: http");
  CHECK_THROWS_WITH(parse_port("http"), "not a port");  // fails
  CHECK_THROWS_WITH(parse_port("80"), "not a port: 80");  // fails
  CHECK_NOTHROW(parse_port("80"));
  CHECK_NOTHROW(parse_port("http"));  // fails
}

TEST_CASE("context") {
  INFO("reading the ports of ", "example.org");
  for (int i = 0; i < 3; ++i) {
    CAPTURE(i);
    CHECK(i < 2);  // fails
  }
}

TEST_CASE("sections") {
  std::vector<int> ports{80};
  SUBCASE("one more") {
    ports.push_back(443);
    CHECK(ports.size() == 2u);
  }
  SUBCASE("one fewer") {
    ports.pop_back();
    CHECK(ports.size() == 1u);  // fails
  }
}

TEST_CASE_FIXTURE(Ports, "a fixture") {
  CHECK(open.size() == 2u);
  CHECK(open[1] == 8443);  // fails
}

TEST_CASE("require stops the test") {
  REQUIRE(parse_port("80") == 80);
  REQUIRE_FALSE(parse_port("80") == 80);  // fails
  CHECK(false);
}

TEST_CASE("require_throws stops the test") {
  REQUIRE_THROWS_WITH(parse_port("x"), "not a port: y");  // fails
  CHECK(false);
}

TEST_CASE("a failure by hand") {
  FAIL("the device did not answer");  // fails
  CHECK(false);
}
