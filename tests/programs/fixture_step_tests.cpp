// Fixtures in GoogleTest's shape: SetUp() and TearDown() members, a suite set-up and tear-down
// once per process, and tests that name their own suites. Each step says when it runs.

#include <hwsuite/hwsuite.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

void note(const char* what) { std::printf("%s\n", what); }

// Every step of a test's fixture, and the suite's; SetUp() and TearDown() protected, as a
// class ported from GoogleTest has them.
class Connection {
 public:
  Connection() { note("constructor"); }
  ~Connection() { note("destructor"); }
  static void SetUpTestSuite() {
    note("SetUpTestSuite");
    ++suite_set_ups;
  }
  static void TearDownTestSuite() {
    HW_CHECK(std::getenv("SUITE_TEAR_DOWN_FAILS") == nullptr, "the server is still up");
  }
  static int suite_set_ups;

 protected:
  void SetUp() { note("SetUp"); }
  void TearDown() { note("TearDown"); }
  int port = 80;
};
int Connection::suite_set_ups = 0;

// A SetUp() that fails: the body is skipped, TearDown() and the destructor still run.
struct FailingSetUp {
  ~FailingSetUp() { note("destructor"); }
  void SetUp() {
    note("SetUp");
    HW_ASSERT(opened, "the port did not open");
    note("SetUp went on");
  }
  void TearDown() { note("TearDown"); }
  bool opened = false;
};

// A constructor that fails a check holds memory its destructor frees: the destructor runs.
struct FailingConstructor {
  FailingConstructor() : buffer(new char[64]) {
    note("constructor");
    HW_ASSERT(!buffer, "the constructor failed");
    note("constructor went on");
  }
  ~FailingConstructor() {
    delete[] buffer;
    note("destructor freed the buffer");
  }
  void SetUp() { note("SetUp"); }
  void TearDown() { note("TearDown"); }
  char* buffer;
};

// A TearDown() that throws: the test fails, the destructor still runs.
struct ThrowingTearDown {
  ~ThrowingTearDown() { note("destructor"); }
  void TearDown() {
    note("TearDown");
    throw std::runtime_error("TearDown threw");
  }
};

// A suite set-up that fails: the first test carries its failure, the others fail without
// running.
struct BrokenSuite {
  static void SetUpTestSuite() {
    note("SetUpTestSuite");
    HW_FAIL("no server");
  }
};

}  // namespace

HW_SUITE(session);

HW_TEST_F(Connection, connects) {
  note("body");
  HW_ASSERT_EQ(port, 80);
  HW_ASSERT_EQ(suite_set_ups, 1);
}

HW_TEST_F(Connection, reconnects) {
  note("body");
  HW_ASSERT_EQ(suite_set_ups, 1);
}

HW_TEST_F(FailingSetUp, set_up_fails) { note("body"); }

HW_TEST_F(FailingConstructor, constructor_fails) { note("body"); }

HW_TEST_F(ThrowingTearDown, tear_down_throws) { note("body"); }

HW_TEST_F(BrokenSuite, suite_broken_first) { note("body"); }

HW_TEST_F(BrokenSuite, suite_broken_second) { note("body"); }

// Tests of other suites, in the same file.
HW_TEST_IN(codec::ini, reads_a_line) { HW_ASSERT(true); }
HW_TEST_IN(codec, connects) { HW_ASSERT(true); }
HW_TEST(in_the_file_suite) { HW_ASSERT(true); }
