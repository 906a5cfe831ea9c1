#include "report/test_outcome.h"

#include <gtest/gtest.h>

#include <string>

namespace hwsuite {
namespace {

TEST(TestOutcome, SurvivesItsEncodingWhole) {
  const TestOutcome outcomes[] = {
      {},
      {Verdict::skipped, "no rig", {}},
      {Verdict::crashed,
       "killed",
       {{"a.cpp", 7, FailureOrigin::check, false, "x < y\n   left: 2"},
        {"", 0, FailureOrigin::exception, true, std::string("nul \0 byte", 10)},
        {"b.cpp", UINT32_MAX, FailureOrigin::foreign_exception, true, ""}}},
  };
  for (const TestOutcome& outcome : outcomes) {
    std::string bytes = "prefix";
    encode_outcome(outcome, bytes);
    TestOutcome decoded;
    decoded.reason = "stale";
    ASSERT_TRUE(decode_outcome(std::string_view(bytes).substr(6), decoded));
    EXPECT_EQ(decoded, outcome);
    // Every cut, and anything added, is refused.
    for (std::size_t size = 6; size < bytes.size(); ++size) {
      TestOutcome partial;
      EXPECT_FALSE(decode_outcome(std::string_view(bytes).substr(6, size - 6), partial)) << size;
    }
    EXPECT_FALSE(decode_outcome(bytes.substr(6) + "x", decoded));
  }
  std::string bad_verdict;
  encode_outcome({}, bad_verdict);
  bad_verdict[0] = 9;
  TestOutcome decoded;
  EXPECT_FALSE(decode_outcome(bad_verdict, decoded));
}

TEST(TestOutcome, HasAFailureMessageOnlyWhenItFailed) {
  const FailureRecord check{"t.cpp", 9, FailureOrigin::check, true, "a == b"};
  EXPECT_EQ(failure_message({Verdict::failed, "", {check}}), "t.cpp:9: assertion failed: a == b");
  const FailureRecord unplaced{"", 0, FailureOrigin::exception, true, "bad"};
  EXPECT_EQ(failure_message({Verdict::failed, "", {check, unplaced}}),
            "t.cpp:9: assertion failed: a == b\nthe test threw an exception: bad");
  EXPECT_EQ(failure_message({Verdict::exited, "the test ended its process with exit status 3", {}}),
            "the test ended its process with exit status 3");
  EXPECT_EQ(failure_message({Verdict::skipped, "no rig", {}}), "");
  EXPECT_EQ(failure_message({Verdict::passed, "", {check}}), "");
  for (const Verdict verdict :
       {Verdict::failed, Verdict::timed_out, Verdict::crashed, Verdict::exited}) {
    EXPECT_TRUE(is_failure(verdict));
  }
  EXPECT_FALSE(is_failure(Verdict::passed));
  EXPECT_FALSE(is_failure(Verdict::skipped));
}

}  // namespace
}  // namespace hwsuite
