#pragma once
// The result model of one test, from its body to the report writers: a verdict, a reason, and
// the failures recorded while it ran, in order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hwsuite {

// What became of a test. A measured benchmark is `passed` with its figures beside it; a test
// that the run ignores, or that skipped itself, is `skipped`.
enum class Verdict : std::uint8_t { passed, failed, skipped, timed_out, crashed, exited };

// True for every verdict that fails the run.
bool is_failure(Verdict verdict);

// Where a failure came from; it decides the harness's words in front of the failure's own
// message.
enum class FailureOrigin : std::uint8_t {
  check,              // a failed check: "assertion failed: " (fatal) or "check failed: "
  message,            // HW_FAIL: the message alone
  exception,          // an exception that left the body: "the test threw an exception: "
  foreign_exception,  // one that is not a std::exception: a fixed text, no message
};

// One failure, recorded where it happened. `message` is the failure's own text (the check's
// expression, values and context; the HW_FAIL text; the exception's what()), without the
// harness's words or the location. A record without a file has no location.
struct FailureRecord {
  std::string file;
  std::uint32_t line = 0;
  FailureOrigin origin = FailureOrigin::check;
  bool fatal = true;
  std::string message;
  bool operator==(const FailureRecord&) const = default;
};

struct TestOutcome {
  Verdict verdict = Verdict::passed;
  // Why the test was skipped, or why it failed beyond its failure records (a crash, an exit,
  // a should-fail test that did not fail, a time limit).
  std::string reason;
  std::vector<FailureRecord> failures;  // in the order they were recorded
  bool operator==(const TestOutcome&) const = default;
};

// The text of one failure as a report shows it: "FILE:LINE: " when the record has a file (the
// form compilers write, which editors and log matchers find), the harness's words, the message.
std::string failure_text(const FailureRecord& failure);

// The failure message of a test: the text of each failure, one after another, each on lines of
// its own, then the reason of a failed test. Empty for a passed or skipped test.
std::string failure_message(const TestOutcome& outcome);

// The outcome as bytes, and back: for the record a worker sends for each test. decode_outcome
// is false for bytes that encode_outcome could not have written.
void encode_outcome(const TestOutcome& outcome, std::string& bytes);
bool decode_outcome(std::string_view bytes, TestOutcome& outcome);

}  // namespace hwsuite
