// Suites, fixtures and tables, part one: a suite at file scope, fixtures whose set-up and
// tear-down say when they run, and a table named by its elements.

#include <hwsuite/hwsuite.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

HW_SUITE(ring);

namespace {

// Says when its set-up and tear-down run, around what the body prints.
struct Buffer {
  Buffer() { std::printf("set-up\n"); }
  ~Buffer() { std::printf("tear-down\n"); }
  std::vector<int> items;
};

struct FailingSetUp {
  FailingSetUp() { HW_FAIL("the set-up failed"); }
};

struct ThrowingTearDown {
  ~ThrowingTearDown() noexcept(false) {
    std::printf("tear-down\n");
    throw std::runtime_error("the tear-down threw");
  }
};

}  // namespace

// The same name as a test of the suite codec::ini, in the other file.
HW_TEST(starts_empty) { HW_ASSERT(std::vector<int>().empty()); }

HW_TEST_F(Buffer, fixture_passes) {
  std::printf("body\n");
  items.push_back(1);
  HW_ASSERT_EQ(items.size(), 1u);
}

HW_TEST_F(Buffer, fixture_fails_a_check) {
  std::printf("body\n");
  HW_ASSERT_EQ(items.size(), 1u);
}

HW_TEST_F(Buffer, fixture_throws) {
  std::printf("body\n");
  throw std::runtime_error("the body threw");
}

HW_TEST_F(FailingSetUp, fixture_set_up_fails) { std::printf("body\n"); }

HW_TEST_F(ThrowingTearDown, fixture_tear_down_throws) { std::printf("body\n"); }

namespace {

struct Port {
  const char* name;
  const char* text;
  int value;
};

constexpr Port k_ports[] = {{"http", "80", 80}, {"high", "8080", 8000}, {"zero", "0", 0}};

int parse_port(const char* text) {
  int value = 0;
  for (; *text != '\0'; ++text) {
    value = value * 10 + (*text - '0');
  }
  return value;
}

}  // namespace

// The middle case fails.
HW_TEST_EACH(parses_port, k_ports, port) {
  std::printf("parsing %s\n", port.text);
  HW_ASSERT_EQ(parse_port(port.text), port.value);
}
