#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include "report/json_writer.h"
#include "report/junit_writer.h"
#include "report/text_writers.h"
#include "support/captured_output.h"

namespace hwsuite {

// A line that differs is shown as its text.
inline void PrintTo(const ReportLine& line, std::ostream* out) {
  *out << testing::PrintToString(line.view());
}
namespace {

RunCounts finished_counts(bool show_output = false) {
  RunCounts counts;
  counts.exec_time = ElapsedTime{0, 0};
  counts.show_output = show_output;
  return counts;
}

TEST(TextWriters, WriteTheSameRunBytes) {
  for (const bool terse : {false, true}) {
    SCOPED_TRACE(terse ? "terse" : "pretty");
    CapturedOutput output;
    std::unique_ptr<ReportWriter> writer;
    if (terse) {
      writer = std::make_unique<TerseWriter>(OutputSink::plain(output.out), true);
    } else {
      writer = std::make_unique<PrettyWriter>(OutputSink::plain(output.out), true);
    }
    ASSERT_TRUE(writer->run_start(0, std::nullopt));
    const auto verdict = writer->run_finish(finished_counts(true));
    ASSERT_TRUE(verdict);
    EXPECT_TRUE(*verdict);
    // Each piece is flushed as it is written; a line feed passes on what comes before it.
    EXPECT_EQ(output.requests,
              (std::vector<std::string>{"\nrunning 0 tests\n", "\nsuccesses:\n", "\nsuccesses:\n",
                                        "\n", "test result: ", "ok",
                                        ". 0 passed; 0 failed; 0 ignored; 0 measured; 0 filtered "
                                        "out; finished in 0.00s\n\n"}));
  }
}

TEST(TextWriters, FormatCountsSeedsAndListings) {
  EXPECT_EQ(run_start_line(1, std::nullopt), "\nrunning 1 test\n");
  EXPECT_EQ(run_start_line(0, 0), "\nrunning 0 tests (shuffle seed: 0)\n");
  EXPECT_EQ(run_start_line(2, UINT64_MAX),
            "\nrunning 2 tests (shuffle seed: 18446744073709551615)\n");
  EXPECT_EQ(listing_summary({}), "0 tests, 0 benchmarks\n");
  EXPECT_EQ(listing_summary({1, 1, 0}), "\n1 test, 1 benchmark\n");
  EXPECT_EQ(listing_summary({0, 3, 0}), "\n0 tests, 3 benchmarks\n");
  RunCounts counts;
  counts.passed = 1;
  counts.failed = 2;
  counts.ignored = 3;
  counts.measured = 4;
  counts.filtered_out = 5;
  EXPECT_EQ(result_counts(counts),
            ". 1 passed; 2 failed; 3 ignored; 4 measured; 5 filtered out\n\n");
  counts.exec_time = ElapsedTime{2, 500'000'000};
  EXPECT_EQ(result_counts(counts),
            ". 1 passed; 2 failed; 3 ignored; 4 measured; 5 filtered out; finished in 2.50s\n\n");
}

TEST(TextWriters, ListOnlyInThePrettyFormat) {
  CapturedOutput pretty;
  PrettyWriter pretty_writer(OutputSink::plain(pretty.out), false);
  ASSERT_TRUE(pretty_writer.listing_start());
  ASSERT_TRUE(pretty_writer.listing_finish({}));
  EXPECT_EQ(pretty.all(), "0 tests, 0 benchmarks\n");

  CapturedOutput terse;
  TerseWriter terse_writer(OutputSink::plain(terse.out), false);
  ASSERT_TRUE(terse_writer.listing_start());
  ASSERT_TRUE(terse_writer.listing_finish({}));
  EXPECT_TRUE(terse.requests.empty());
}

TEST(TextWriters, StopAtTheFirstFailedWrite) {
  CapturedOutput output;
  output.fail_from = 1;
  output.fail_with = EPIPE;
  PrettyWriter writer(OutputSink::plain(output.out), false);
  ASSERT_TRUE(writer.run_start(0, std::nullopt));
  const auto verdict = writer.run_finish(finished_counts());
  ASSERT_FALSE(verdict);
  EXPECT_EQ(verdict.error(), IoError::from_errno(EPIPE));
  EXPECT_EQ(output.requests, (std::vector<std::string>{"\nrunning 0 tests\n", "(failed)"}));
}

TEST(JsonWriter, WritesOneWholeLinePerOperation) {
  CapturedOutput output;
  JsonWriter writer(OutputSink::plain(output.out));
  ASSERT_TRUE(writer.listing_start());
  ASSERT_TRUE(writer.listing_finish({}));
  ASSERT_TRUE(writer.run_start(0, 42));
  RunCounts counts = finished_counts();
  counts.exec_time = ElapsedTime{0, 999};
  ASSERT_TRUE(writer.run_finish(counts));
  EXPECT_EQ(output.requests,
            (std::vector<std::string>{
                "{ \"type\": \"suite\", \"event\": \"discovery\" }\n",
                "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 0, \"benchmarks\": 0, "
                "\"total\": 0, \"ignored\": 0 }\n",
                "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 0, "
                "\"shuffle_seed\": 42 }\n",
                "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 0, \"failed\": 0, "
                "\"ignored\": 0, \"measured\": 0, \"filtered_out\": 0, \"exec_time\": "
                "0.000000999 }\n"}));
  EXPECT_EQ(output.requests[0].size(), 42u);
  EXPECT_EQ(output.requests[1].size(), 97u);
}

TEST(JsonWriter, FormatsEveryCountAndTheOutcome) {
  EXPECT_EQ(json_listing_line({2, 3, 1}),
            "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 2, \"benchmarks\": 3, "
            "\"total\": 5, \"ignored\": 1 }\n");
  EXPECT_EQ(json_run_started_line(0, std::nullopt),
            "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 0 }\n");
  EXPECT_EQ(json_run_started_line(0, std::nullopt).view().size(), 57u);
  RunCounts counts;
  counts.failed = 1;
  EXPECT_EQ(json_run_finished_line(counts),
            "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 0, \"failed\": 1, "
            "\"ignored\": 0, \"measured\": 0, \"filtered_out\": 0 }\n");
  counts.failed = 0;
  counts.exec_time = ElapsedTime{0, 0};
  EXPECT_TRUE(json_run_finished_line(counts).view().ends_with(", \"exec_time\": 0 }\n"));
  // Every number at its largest.
  RunCounts largest;
  largest.total = largest.passed = largest.failed = largest.ignored = largest.measured =
      largest.filtered_out = UINT64_MAX;
  largest.exec_time = ElapsedTime{UINT64_MAX, 999'999'999};
  const std::string max = "18446744073709551615";
  EXPECT_EQ(json_run_finished_line(largest),
            "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": " + max +
                ", \"failed\": " + max + ", \"ignored\": " + max + ", \"measured\": " + max +
                ", \"filtered_out\": " + max + ", \"exec_time\": 18446744073709551616 }\n");
  EXPECT_EQ(result_counts(largest), ". " + max + " passed; " + max + " failed; " + max +
                                        " ignored; " + max + " measured; " + max +
                                        " filtered out; finished in 18446744073709551616.00s\n\n");
  EXPECT_EQ(junit_testsuite_tag(largest),
            "<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"" + max +
                "\" tests=\"" + max + "\" skipped=\"" + max + "\" >");
}

TEST(JunitWriter, PassesTheDocumentOnOnlyWithItsFinalLineFeed) {
  CapturedOutput output;
  JunitWriter writer(OutputSink::plain(output.out));
  ASSERT_TRUE(writer.run_start(0, 7));
  EXPECT_TRUE(output.requests.empty());
  ASSERT_TRUE(writer.run_finish(finished_counts()));
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" "
      "package=\"test\" id=\"0\" errors=\"0\" failures=\"0\" tests=\"0\" skipped=\"0\" "
      "><system-out/><system-err/></testsuite></testsuites>\n";
  EXPECT_EQ(output.requests, std::vector<std::string>{document});
  EXPECT_EQ(document.size(), 194u);
}

TEST(JunitWriter, FailsAtTheFinalLineFeedOnABrokenPipe) {
  CapturedOutput output;
  output.fail_from = 0;
  output.fail_with = EPIPE;
  JunitWriter writer(OutputSink::plain(output.out));
  ASSERT_TRUE(writer.run_start(0, std::nullopt));
  const auto verdict = writer.run_finish(finished_counts());
  ASSERT_FALSE(verdict);
  EXPECT_EQ(verdict.error(), IoError::from_errno(EPIPE));
  EXPECT_EQ(output.requests, std::vector<std::string>{"(failed)"});
}

}  // namespace
}  // namespace hwsuite
