#include "runner/test_body.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "hwsuite/hwsuite.h"
#include "runner/test_case.h"

namespace hwsuite {
namespace {

// The bodies below run in this process; each stands for one kind of test.
void passes() { HW_ASSERT(true); }
void fails_an_assertion() { HW_ASSERT(1 > 2); }
void fails_a_comparison() {
  const std::string text = "a\"b\n";
  HW_ASSERT_EQ(text, std::string("ab"));
}
void fails_a_mixed_sign_comparison() { HW_ASSERT_EQ(-1, 4294967295u); }
void passes_a_mixed_sign_comparison() { HW_ASSERT_EQ(7u, 7); }
void fails_an_inequality() { HW_ASSERT_NE(3, 3); }
void fails_with_a_message() { HW_FAIL("boom"); }
void throws() { throw std::out_of_range("frame too short"); }
void throws_a_number() { throw 42; }
struct Opaque {
  bool operator==(const Opaque&) const { return false; }
};
void fails_on_unprintable_values() { HW_ASSERT_EQ(Opaque{}, Opaque{}); }

TestCase test_of(void (*body)(), bool should_fail = false,
                 std::optional<std::string_view> expected = std::nullopt) {
  TestCase test;
  test.name = "t";
  test.test = body;
  test.should_fail = should_fail;
  test.expected_message = expected;
  return test;
}

TEST(RunTestBody, JudgesEachKindOfBody) {
  struct Case {
    const char* label;
    TestCase test;
    bool passed;
    std::vector<std::string> message_parts;
  };
  const Case cases[] = {
      {"passes", test_of(passes), true, {}},
      {"assertion",
       test_of(fails_an_assertion),
       false,
       {"assertion failed: 1 > 2\n  at ", "test_body_test.cpp:"}},
      {"comparison",
       test_of(fails_a_comparison),
       false,
       {"assertion failed: text == std::string(\"ab\")\n   left: \"a\\\"b\\n\"\n  right: "
        "\"ab\"\n"}},
      {"mixed signs",
       test_of(fails_a_mixed_sign_comparison),
       false,
       {"   left: -1\n  right: 4294967295\n"}},
      {"mixed signs equal", test_of(passes_a_mixed_sign_comparison), true, {}},
      {"inequality", test_of(fails_an_inequality), false, {"assertion failed: 3 != 3\n"}},
      {"message", test_of(fails_with_a_message), false, {"boom\n  at "}},
      {"exception", test_of(throws), false, {"the test threw an exception: frame too short"}},
      {"other exception", test_of(throws_a_number), false, {"not a std::exception"}},
      {"unprintable",
       test_of(fails_on_unprintable_values),
       false,
       {"assertion failed: Opaque{} == Opaque{}\n  at "}},
      {"should fail, fails", test_of(fails_with_a_message, true), true, {}},
      {"should fail, passes", test_of(passes, true), false, {"the test did not fail"}},
      {"should fail, expected text", test_of(throws, true, "too short"), true, {}},
      {"should fail, other text",
       test_of(throws, true, "too long"),
       false,
       {"does not contain the expected text",
        "failure: the test threw an exception: frame too "
        "short\n",
        "expected text: too long"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const BodyOutcome outcome = run_test_body(c.test, false);
    EXPECT_EQ(outcome.passed, c.passed);
    for (const std::string& part : c.message_parts) {
      EXPECT_NE(outcome.message.find(part), std::string::npos) << outcome.message;
    }
    if (c.passed) {
      EXPECT_EQ(outcome.message, "");
    }
    EXPECT_FALSE(outcome.bench);
  }
}

int iterations_seen = 0;
void counting_bench(Bencher& bench) {
  bench.iter([] { ++iterations_seen; });
}

TEST(RunTestBody, RunsABenchmarkOnceAsATestAndMeasuresItWhenAsked) {
  TestCase bench;
  bench.name = "b";
  bench.benchmark = true;
  bench.bench = counting_bench;
  iterations_seen = 0;
  const BodyOutcome once = run_test_body(bench, false);
  EXPECT_TRUE(once.passed);
  EXPECT_EQ(iterations_seen, 1);
  EXPECT_FALSE(once.bench);

  const BodyOutcome measured = run_test_body(bench, true);
  EXPECT_TRUE(measured.passed);
  ASSERT_TRUE(measured.bench);
  EXPECT_GT(iterations_seen, 1000);
}

}  // namespace
}  // namespace hwsuite
