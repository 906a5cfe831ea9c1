/*
 * Checks that outcomes survive encoding and decoding unchanged, that every truncation and every
 * extra byte is refused, and that failure messages appear only for failing verdicts.
 */
#include "report/test_outcome.h"

#include <hwsuite/hwsuite.h>

#include <string>

namespace hwsuite {
namespace {

HW_SUITE(report::test_outcome);

HW_TEST(survives_its_encoding_whole) {
  const TestOutcome outcomes[] = {
      {},
      {Verdict::skipped, "no rig", {}},
      {Verdict::crashed,
       "killed",
       {{"a.cpp", 7, FailureOrigin::check, false, "x < y\n   left: 2", "", ""},
        {"", 0, FailureOrigin::exception, true, std::string("nul \0 byte", 10), "std::bad_alloc",
         ""},
        {"b.cpp", UINT32_MAX, FailureOrigin::foreign_exception, true, "", "int", ""},
        {"c.cpp", 2, FailureOrigin::message, true, "m", "", R"("outer" / "in \"ner")"},
        {"c.cpp", 1, FailureOrigin::exception_without_what, true, "", "Bad", ""}}},
  };
  for (const TestOutcome& outcome : outcomes) {
    // The prefix shows that encode_outcome appends rather than overwrites; decoding starts past
    // those six bytes.
    std::string bytes = "prefix";
    encode_outcome(outcome, bytes);
    TestOutcome decoded;
    // A stale reason shows that decoding replaces fields instead of keeping earlier values.
    decoded.reason = "stale";
    HW_ASSERT(decode_outcome(std::string_view(bytes).substr(6), decoded));
    HW_CHECK_EQ(decoded, outcome);
    // Every cut, and anything added, is refused.
    for (std::size_t size = 6; size < bytes.size(); ++size) {
      TestOutcome partial;
      HW_CHECK(!decode_outcome(std::string_view(bytes).substr(6, size - 6), partial), "cut to ",
               size);
    }
    // A single extra byte fails the at_end check.
    HW_CHECK(!decode_outcome(bytes.substr(6) + "x", decoded));
  }
  std::string bad_verdict;
  encode_outcome({}, bad_verdict);
  // Whatever the byte order, setting the verdict's first byte to 9 makes the number exceed the
  // last verdict, so decoding refuses it.
  bad_verdict[0] = 9;
  TestOutcome decoded;
  HW_CHECK(!decode_outcome(bad_verdict, decoded));
}

HW_TEST(has_a_failure_message_only_when_it_failed) {
  const FailureRecord check{"t.cpp", 9, FailureOrigin::check, true, "a == b", ""};
  // The location comes first, then the fatal check's words, then the message.
  HW_CHECK_EQ(failure_message({Verdict::failed, "", {check}}), "t.cpp:9: assertion failed: a == b");
  const FailureRecord unplaced{"", 0, FailureOrigin::exception, true, "bad", ""};
  HW_CHECK_EQ(failure_message({Verdict::failed, "", {check, unplaced}}),
              "t.cpp:9: assertion failed: a == b\nthe test threw an exception: bad");
  const FailureRecord in_section{"t.cpp", 4, FailureOrigin::check, false, "x", "", R"("a" / "b")"};
  const FailureRecord thrown{"", 0, FailureOrigin::exception, true, "boom", "", R"("a")"};
  HW_CHECK_EQ(failure_message({Verdict::failed, "", {in_section, thrown}}),
              "t.cpp:4: check failed: x\n  in section \"a\" / \"b\"\n"
              "the test threw an exception: boom\n  in section \"a\"");
  // An exited test with no records yields its reason alone.
  HW_CHECK_EQ(
      failure_message({Verdict::exited, "the test ended its process with exit status 3", {}}),
      "the test ended its process with exit status 3");
  HW_CHECK_EQ(failure_message({Verdict::skipped, "no rig", {}}), "");
  // Only the verdict decides: a passed test that carries a failure record still has no message.
  HW_CHECK_EQ(failure_message({Verdict::passed, "", {check}}), "");
  for (const Verdict verdict :
       {Verdict::failed, Verdict::timed_out, Verdict::crashed, Verdict::exited}) {
    HW_CHECK(is_failure(verdict));
  }
  HW_CHECK(!is_failure(Verdict::passed));
  HW_CHECK(!is_failure(Verdict::skipped));
}

}  // namespace
}  // namespace hwsuite
