#include "terminal/standard_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

namespace hwsuite {
namespace {

// A raw write that records every request and answers from a script; once the script is
// used up every request is accepted whole.
struct ScriptedWrite {
  std::deque<RawWriteResult> script;
  std::vector<std::string> requests;
  std::string accepted;

  RawWrite function() {
    return [this](std::string_view bytes) {
      requests.emplace_back(bytes);
      RawWriteResult result{bytes.size(), 0};
      if (!script.empty()) {
        result = script.front();
        script.pop_front();
      }
      accepted.append(bytes.substr(0, result.written));
      return result;
    };
  }
};

TEST(StandardOutput, HoldsTextUntilALineFeed) {
  ScriptedWrite raw;
  StandardOutput out(raw.function());
  ASSERT_TRUE(out.write("<?xml?>"));
  ASSERT_TRUE(out.write("<a>"));
  EXPECT_TRUE(raw.requests.empty());
  EXPECT_EQ(out.buffered(), "<?xml?><a>");
  ASSERT_TRUE(out.write("</a>\ntail"));
  // Whatever waited leaves with the completed line, in one request; the tail waits.
  EXPECT_EQ(raw.requests, std::vector<std::string>{"<?xml?><a></a>\n"});
  EXPECT_EQ(out.buffered(), "tail");
  ASSERT_TRUE(out.flush());
  EXPECT_EQ(raw.accepted, "<?xml?><a></a>\ntail");
  EXPECT_EQ(out.buffered(), "");
}

TEST(StandardOutput, FlushesWhenTheBufferWouldOverflow) {
  ScriptedWrite raw;
  StandardOutput out(raw.function());
  const std::string part(600, 'a');
  ASSERT_TRUE(out.write(part));
  ASSERT_TRUE(out.write(part));
  EXPECT_EQ(raw.requests, std::vector<std::string>{part});
  const std::string large(StandardOutput::k_capacity, 'b');
  ASSERT_TRUE(out.write(large));
  EXPECT_EQ(raw.accepted, part + part + large);
  EXPECT_EQ(out.buffered(), "");
}

TEST(StandardOutput, RepeatsAnInterruptedWrite) {
  ScriptedWrite raw;
  raw.script = {{0, EINTR}, {3, 0}, {0, EINTR}};
  StandardOutput out(raw.function());
  ASSERT_TRUE(out.write("hello\n"));
  EXPECT_EQ(raw.accepted, "hello\n");
  EXPECT_EQ(raw.requests.size(), 4u);
}

TEST(StandardOutput, ReportsAWriteOfNoBytesAsWriteZero) {
  ScriptedWrite raw;
  raw.script = {{0, 0}};
  StandardOutput out(raw.function());
  const auto written = out.write("line\n");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), IoError::write_zero());
}

TEST(StandardOutput, KeepsWhatWasAcceptedBeforeAnError) {
  ScriptedWrite raw;
  raw.script = {{4, 0}, {0, EPIPE}};
  StandardOutput out(raw.function());
  const auto written = out.write("running 0 tests\n");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), IoError::from_errno(EPIPE));
  EXPECT_EQ(raw.accepted, "runn");
}

TEST(StandardOutput, NeverSendsAgainWhatAFailedWriteWasHanded) {
  const std::string json_line = R"({ "type": "suite", "event": "started", "test_count": 0 })"
                                "\n";
  struct Case {
    const char* what;
    std::deque<RawWriteResult> script;
    // Each piece is written; an empty one stands for a flush, as the text writers make.
    std::vector<std::string> pieces;
    std::string accepted;
    int error;
  };
  const Case cases[] = {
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedWrite raw;
    raw.script = c.script;
    StandardOutput out(raw.function());
    Expected<void, IoError> result;
    for (const auto& piece : c.pieces) {
      result = piece.empty() ? out.flush() : out.write(piece);
      if (!result) {
        break;
      }
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), IoError::from_errno(c.error));
    // The flush at exit finds nothing left to send.
    const std::size_t requests = raw.requests.size();
    EXPECT_EQ(out.buffered(), "");
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(raw.requests.size(), requests);
    EXPECT_EQ(raw.accepted, c.accepted);
  }
}

}  // namespace
}  // namespace hwsuite
