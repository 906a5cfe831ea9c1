// Suites, fixtures and tables, part one: a suite at file scope, fixtures whose set-up and
// tear-down say when they run, and a table named by its elements.

#include <hwsuite/hwsuite.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

HW_SUITE(ring);

namespace {

// Says what runs: a line on standard output (captured with the test), and the same line
// appended to the file that STRUCTURE_LOG names, when it is set, which sees every test.
void note(const char* what) {
  std::printf("%s\n", what);
  if (const char* log = std::getenv("STRUCTURE_LOG")) {
    if (std::FILE* file = std::fopen(log, "a")) {
      std::fprintf(file, "%s\n", what);
      std::fclose(file);
    }
  }
}

struct Buffer {
  Buffer() { note("set-up"); }
  ~Buffer() { note("tear-down"); }
  std::vector<int> items;
};

struct FailingSetUp {
  FailingSetUp() {
    note("set-up");
    HW_FAIL("the set-up failed");
  }
  ~FailingSetUp() { note("tear-down of a fixture never set up"); }
};

// A destructor that cannot throw, with a check in it.
struct CheckingTearDown {
  CheckingTearDown() { note("set-up"); }
  ~CheckingTearDown() {
    note("tear-down");
    HW_ASSERT(closed, "the port is still open");
    note("tear-down went on");
  }
  bool closed = false;
};

struct ThrowingTearDown {
  ThrowingTearDown() { note("set-up"); }
  ~ThrowingTearDown() noexcept(false) {
    note("tear-down");
    throw std::runtime_error("the tear-down threw");
  }
};

}  // namespace

// The same name as a test of the suite codec::ini, in the other file.
HW_TEST(starts_empty) { HW_ASSERT(std::vector<int>().empty()); }

HW_TEST_F(Buffer, fixture_passes) {
  note("body");
  items.push_back(1);
  HW_ASSERT_EQ(items.size(), 1u);
}

HW_TEST_F(Buffer, fixture_fails_a_check) {
  note("body");
  HW_ASSERT_EQ(items.size(), 1u);
}

HW_TEST_F(Buffer, fixture_throws) {
  note("body");
  throw std::runtime_error("the body threw");
}

HW_TEST_F(Buffer, fixture_skips) {
  note("body");
  HW_SKIP("no ring today");
}

HW_TEST_F(FailingSetUp, fixture_set_up_fails) { note("body"); }

HW_TEST_F(CheckingTearDown, fixture_tear_down_fails_a_check) { note("body"); }

HW_TEST_F(ThrowingTearDown, fixture_tear_down_throws) { note("body"); }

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
