/*
 * Tests StandardOutput against a scripted raw write. ScriptedWrite records each request handed to
 * the raw write and answers from a queue of results, so a test controls how many bytes are
 * accepted and which errno comes back. The tests cover line buffering, flushing before the buffer
 * would overflow, repeating EINTR, write_zero on an answer of no bytes, and that once a write
 * fails a later flush sends nothing again.
 */
#include "terminal/standard_output.h"

#include <hwsuite/hwsuite.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

namespace hwsuite {
namespace {

HW_SUITE(terminal::standard_output);

// A raw write that records every request and answers from a script; once the script is
// used up every request is accepted whole.
struct ScriptedWrite {
  std::deque<RawWriteResult> script;
  std::vector<std::string> requests;
  std::string accepted;

  RawWrite function() {
    // The lambda captures this, so the ScriptedWrite must outlive the StandardOutput holding the
    // function; each test declares raw before out, so out is destroyed first.
    return [this](std::string_view bytes) {
      requests.emplace_back(bytes);
      // The first field is the count of bytes accepted and the second an errno value, as the
      // scripts use them; 0 means no error.
      RawWriteResult result{bytes.size(), 0};
      if (!script.empty()) {
        result = script.front();
        script.pop_front();
      }
      // Only the accepted prefix is recorded, so accepted is exactly what got through, while
      // requests also keep the repeated and refused ones.
      accepted.append(bytes.substr(0, result.written));
      return result;
    };
  }
};

HW_TEST(holds_text_until_a_line_feed) {
  ScriptedWrite raw;
  StandardOutput out(raw.function());
  HW_ASSERT(out.write("<?xml?>"));
  HW_ASSERT(out.write("<a>"));
  HW_CHECK(raw.requests.empty());
  HW_CHECK_EQ(out.buffered(), "<?xml?><a>");
  HW_ASSERT(out.write("</a>\ntail"));
  // Whatever waited leaves with the completed line, in one request; the tail waits.
  HW_CHECK_EQ(raw.requests, std::vector<std::string>{"<?xml?><a></a>\n"});
  HW_CHECK_EQ(out.buffered(), "tail");
  HW_ASSERT(out.flush());
  HW_CHECK_EQ(raw.accepted, "<?xml?><a></a>\ntail");
  HW_CHECK_EQ(out.buffered(), "");
}

HW_TEST(flushes_when_the_buffer_would_overflow) {
  ScriptedWrite raw;
  StandardOutput out(raw.function());
  const std::string part(600, 'a');
  // The second 600 bytes would bring the buffer to 1200, above k_capacity of 1024, so the first
  // part is sent alone and the second waits.
  HW_ASSERT(out.write(part));
  HW_ASSERT(out.write(part));
  HW_CHECK_EQ(raw.requests, std::vector<std::string>{part});
  const std::string large(StandardOutput::k_capacity, 'b');
  // All 1024 bytes cannot wait behind the 600 already buffered, so everything goes out and nothing
  // stays buffered; the test does not fix how many requests that takes.
  HW_ASSERT(out.write(large));
  HW_CHECK_EQ(raw.accepted, part + part + large);
  HW_CHECK_EQ(out.buffered(), "");
}

HW_TEST(repeats_an_interrupted_write) {
  ScriptedWrite raw;
  // Traced: "hello\n" gets EINTR and is repeated; the second request accepts "hel"; "lo\n" gets
  // EINTR; the fourth request finds the script empty and is accepted whole, giving 4 requests.
  raw.script = {{0, EINTR}, {3, 0}, {0, EINTR}};
  StandardOutput out(raw.function());
  HW_ASSERT(out.write("hello\n"));
  HW_CHECK_EQ(raw.accepted, "hello\n");
  HW_CHECK_EQ(raw.requests.size(), 4u);
}

HW_TEST(reports_a_write_of_no_bytes_as_write_zero) {
  ScriptedWrite raw;
  // No bytes accepted and no errno is the case reported as write_zero rather than as an errno.
  raw.script = {{0, 0}};
  StandardOutput out(raw.function());
  const auto written = out.write("line\n");
  HW_ASSERT(!written);
  HW_CHECK_EQ(written.error(), IoError::write_zero());
}

HW_TEST(keeps_what_was_accepted_before_an_error) {
  ScriptedWrite raw;
  // "runn" is accepted, then "ing 0 tests\n" fails with EPIPE; the accepted prefix stays written
  // and is not taken back.
  raw.script = {{4, 0}, {0, EPIPE}};
  StandardOutput out(raw.function());
  const auto written = out.write("running 0 tests\n");
  HW_ASSERT(!written);
  HW_CHECK_EQ(written.error(), IoError::from_errno(EPIPE));
  HW_CHECK_EQ(raw.accepted, "runn");
}

// A sequence of writes that fails part way, and what must be true after it.
struct FailedWriteCase {
  const char* name;
  std::deque<RawWriteResult> script;
  // Each piece is written; an empty one stands for a flush, as the text writers make.
  std::vector<std::string> pieces;
  std::string accepted;
  int error;
};

// Traced for "a text piece flushed": the line feed is the first byte, so "\n" is sent and accepted
// while "test result: " waits; the empty piece flushes it, EAGAIN comes back, and the waiting text
// is dropped.
std::vector<FailedWriteCase> failed_write_cases() {
  const std::string json_line = R"({ "type": "suite", "event": "started", "test_count": 0 })"
                                "\n";
  return {
      {"a JSON line refused", {{0, EAGAIN}}, {json_line}, "", EAGAIN},
      {"a JSON line cut short",
       {{10, 0}, {0, EAGAIN}},
       {json_line},
       json_line.substr(0, 10),
       EAGAIN},
      {"a text piece flushed", {{1, 0}, {0, EAGAIN}}, {"\ntest result: ", ""}, "\n", EAGAIN},
      {"a final line after a waiting word",
       {{0, EPIPE}},
       {"ok", ". 0 passed; finished in 0.00s\n\n"},
       "",
       EPIPE},
      {"a write too large for the buffer",
       {{4, 0}, {0, EAGAIN}},
       {"head", std::string(StandardOutput::k_capacity + 1, 'a')},
       "head",
       EAGAIN},
  };
}

HW_TEST_EACH(never_sends_again_what_a_failed_write_was_handed, failed_write_cases, c) {
  ScriptedWrite raw;
  raw.script = c.script;
  StandardOutput out(raw.function());
  Expected<void, IoError> result;
  for (const auto& piece : c.pieces) {
    // A flush is a separate call whose error counts the same as a write's.
    result = piece.empty() ? out.flush() : out.write(piece);
    if (!result) {
      break;
    }
  }
  HW_ASSERT(!result);
  HW_CHECK_EQ(result.error(), IoError::from_errno(c.error));
  // The flush at exit finds nothing left to send.
  const std::size_t requests = raw.requests.size();
  // After the failure the buffer holds nothing, so the final flush must make no request at all.
  HW_CHECK_EQ(out.buffered(), "");
  HW_CHECK(out.flush());
  HW_CHECK_EQ(raw.requests.size(), requests);
  HW_CHECK_EQ(raw.accepted, c.accepted);
}

}  // namespace
}  // namespace hwsuite
