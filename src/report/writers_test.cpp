/*
 * Tests the four report writers (pretty, terse, JSON and JUnit) and the free functions that build
 * their lines. Each test builds RunCounts and TestResult values, mostly with finished_counts and
 * result_of. It passes them to a writer bound to a CapturedOutput, then compares either
 * output.all(), the text joined, or output.requests, the separate write requests. Comparing
 * requests shows how each writer splits and flushes what it writes. CapturedOutput's fail_from and
 * fail_with make writes fail from a chosen request on, recorded as "(failed)", so the tests can
 * check that a writer stops and returns the errno as an IoError. A writer's run_finish result
 * holds either that error or the run's verdict.
 */
#include <hwsuite/hwsuite.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "report/json_writer.h"
#include "report/junit_writer.h"
#include "report/text_writers.h"
#include "support/captured_output.h"
#include "support/io_error_printer.h"
#include "terminal/fallback_description.h"

namespace hwsuite {

// A line that differs is shown as its text.
template <>
struct Printer<ReportLine> {
  static void print(ValueWriter& out, const ReportLine& line) { out.value(line.view()); }
};

namespace {

HW_SUITE(report::writers);

// A RunCounts for a finished run. exec_time is set to zero so the summary ends in "finished in
// 0.00s"; a RunCounts whose exec_time is left unset gets no finished-in clause, as
// text_writers_format_counts_seeds_and_listings shows.
RunCounts finished_counts(bool show_output = false) {
  RunCounts counts;
  counts.exec_time = ElapsedTime{0, 0};
  counts.show_output = show_output;
  return counts;
}

// Both text writers run the same empty run with show_output on. The two formats differ only in the
// per-test lines, so the run start and summary must come out as the identical sequence of
// requests.
HW_TEST(text_writers_write_the_same_run_bytes) {
  for (const bool terse : {false, true}) {
    HW_INFO(terse ? "terse" : "pretty");
    CapturedOutput output;
    std::unique_ptr<ReportWriter> writer;
    if (terse) {
      writer = std::make_unique<TerseWriter>(OutputSink::plain(output.out), true);
    } else {
      writer = std::make_unique<PrettyWriter>(OutputSink::plain(output.out), true);
    }
    // No tests and no shuffle seed, so the header reads "running 0 tests" with no seed clause.
    HW_ASSERT(writer->run_start(0, std::nullopt));
    // The first check is that no write failed; the second is the verdict, true because no test
    // failed.
    const auto verdict = writer->run_finish(finished_counts(true));
    HW_ASSERT(verdict);
    HW_CHECK(*verdict);
    // Each piece is flushed as it is written; a line feed passes on what comes before it.
    HW_CHECK_EQ(output.requests,
                (std::vector<std::string>{"\nrunning 0 tests\n", "\nsuccesses:\n", "\nsuccesses:\n",
                                          "\n", "test result: ", "ok",
                                          ". 0 passed; 0 failed; 0 ignored; 0 measured; 0 filtered "
                                          "out; finished in 0.00s\n\n"}));
  }
}

// With show_output on, each success that captured output gets a "---- name stdout ----" block, and
// then every success is listed in the order of counts.successes.
HW_TEST(text_writers_show_the_output_of_each_success) {
  RunCounts counts = finished_counts(true);
  counts.passed = 2;
  counts.successes = {{"net::ping", "pong\n"}, {"disk::idle", ""}};
  CapturedOutput output;
  PrettyWriter writer(OutputSink::plain(output.out), false);
  HW_ASSERT(writer.run_finish(counts));
  // A success without output gets no entry, but is named in the list.
  HW_CHECK_EQ(output.all(),
              "\nsuccesses:\n"
              "\n---- net::ping stdout ----\npong\n"
              "\nsuccesses:\n"
              "    net::ping\n"
              "    disk::idle\n"
              "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 0.00s\n\n");

  // Without the option the section is left out, whatever the successes.
  counts.show_output = false;
  CapturedOutput plain;
  // A temporary writer is enough here, since run_finish is its only call and the result is checked
  // at once.
  HW_ASSERT(PrettyWriter(OutputSink::plain(plain.out), false).run_finish(counts));
  HW_CHECK_EQ(plain.all(),
              "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 0.00s\n\n");
}

// A result with only a name and a verdict. Every other field keeps TestResult's default, which the
// tests rely on to leave out the time, the output and the reason.
TestResult result_of(std::string_view name, Verdict verdict) {
  TestResult result;
  result.name = name;
  result.outcome.verdict = verdict;
  return result;
}

// One failure, one timed pass, one benchmark and one skip go through both text writers. The
// per-test lines differ between the formats, but the failure section and the summary after them
// are the same.
HW_TEST(text_writers_report_each_test_and_the_failures) {
  TestResult failed = result_of("disk::write", Verdict::failed);
  failed.outcome.reason = "assertion failed: n == 2\n  at disk.cpp:9";
  // The output has no final line feed, and the failure block adds one before the reason.
  failed.output = "partial line";
  TestResult timed = result_of("net::ping", Verdict::passed);
  // 1,500,000 ns is 0.0015 s, which is shown to three decimals and rounded up as "<0.002s>".
  timed.exec_time = ElapsedTime{0, 1'500'000};
  timed.time_class = TimeClass::warn;
  TestResult measured = result_of("net::ping_speed", Verdict::passed);
  // Figures are in picoseconds: 1,234,567,000 ps is 1,234,567 ns and 89,000 ps is 89 ns, and the
  // text groups the digits in threes.
  measured.bench = BenchFigures{1'234'567'000, 89'000};
  const TestResult results[] = {failed, timed, measured,
                                result_of("net::ping_slow", Verdict::skipped)};
  RunCounts counts = finished_counts();
  counts.passed = 1;
  counts.failed = 1;
  counts.ignored = 1;
  counts.measured = 1;
  counts.failures = {failed};

  CapturedOutput pretty;
  PrettyWriter pretty_writer(OutputSink::plain(pretty.out), false);
  for (const TestResult& result : results) {
    HW_ASSERT(pretty_writer.test_finished(result));
  }
  const auto pretty_verdict = pretty_writer.run_finish(counts);
  HW_ASSERT(pretty_verdict);
  // The verdict is false because counts.failed is 1.
  HW_CHECK(!*pretty_verdict);
  const std::string sections =
      "\nfailures:\n"
      "\n---- disk::write stdout ----\npartial line\nassertion failed: n == 2\n  at disk.cpp:9\n"
      "\nfailures:\n"
      "    disk::write\n"
      "\ntest result: FAILED. 1 passed; 1 failed; 1 ignored; 1 measured; 0 filtered out; "
      "finished in 0.00s\n\n";
  HW_CHECK_EQ(pretty.all(),
              "test disk::write ... FAILED\n"
              "test net::ping ... ok <0.002s>\n"
              "test net::ping_speed ... bench: 1,234,567 ns/iter (+/- 89)\n"
              "test net::ping_slow ... ignored\n" +
                  sections);

  CapturedOutput terse;
  TerseWriter terse_writer(OutputSink::plain(terse.out), false);
  for (const TestResult& result : results) {
    HW_ASSERT(terse_writer.test_finished(result));
  }
  HW_ASSERT(terse_writer.run_finish(counts));
  // The terse writer writes one character per result: F for a failure, . for a pass, b for a
  // benchmark and i for a skip. A line feed then ends the row before the same sections.
  HW_CHECK_EQ(terse.all(), "F.bi\n" + sections);
}

// With colour on, the terminal sink wraps each verdict in a colour sequence, and wraps the time in
// a sequence chosen by its time class. A critical time takes the failure's sequence, and a warn
// time takes the skip's.
HW_TEST(text_writers_colour_the_verdict_and_the_time_of_each_test_on_a_terminal) {
  TestResult failed = result_of("slow", Verdict::failed);
  failed.exec_time = ElapsedTime{2, 0};
  failed.time_class = TimeClass::critical;
  TestResult warned = result_of("warm", Verdict::passed);
  warned.exec_time = ElapsedTime{0, 60'000'000};
  warned.time_class = TimeClass::warn;
  CapturedOutput output;
  PrettyWriter writer(OutputSink::terminal(output.out, mintty_description()), true);
  for (const TestResult& result :
       {failed, warned, result_of("skip", Verdict::skipped), result_of("ok", Verdict::passed)}) {
    HW_ASSERT(writer.test_finished(result));
  }
  HW_CHECK_EQ(output.all(),
              "test slow ... \x1b[31mFAILED\x1b[0m \x1b[31m<2.000s>\x1b[0m\n"
              "test warm ... \x1b[32mok\x1b[0m \x1b[33m<0.060s>\x1b[0m\n"
              "test skip ... \x1b[33mignored\x1b[0m\n"
              "test ok ... \x1b[32mok\x1b[0m\n");
  // Without colour, the same terminal gets each line whole, without a sequence.
  CapturedOutput plain;
  // Colour is a writer argument and not a property of the sink: a terminal sink with colour off
  // still gets plain text, as one request per line.
  PrettyWriter plain_writer(OutputSink::terminal(plain.out, mintty_description()), false);
  HW_ASSERT(plain_writer.test_finished(failed));
  HW_CHECK_EQ(plain.requests, std::vector<std::string>{"test slow ... FAILED <2.000s>\n"});
}

// The writers put each line together in a buffer they keep: a short line after a long one
// carries nothing of it, in any format.
HW_TEST(report_writers_write_each_line_whole_whatever_the_line_before_it) {
  // The long name and long reason make this line longer than any line after it.
  TestResult long_one =
      result_of("suite::a_test_with_a_name_longer_than_any_other", Verdict::skipped);
  long_one.outcome.reason = "a reason that is longer still, to make the line longer";
  TestResult timed = result_of("mid::name", Verdict::failed);
  timed.exec_time = ElapsedTime{1, 250'000'000};
  timed.outcome.reason = "x";
  const TestResult results[] = {long_one, result_of("b", Verdict::passed), timed, long_one,
                                result_of("c", Verdict::passed)};
  CapturedOutput pretty;
  PrettyWriter pretty_writer(OutputSink::plain(pretty.out), false);
  CapturedOutput coloured;
  PrettyWriter coloured_writer(OutputSink::terminal(coloured.out, mintty_description()), true);
  CapturedOutput json;
  JsonWriter json_writer(OutputSink::plain(json.out));
  for (const TestResult& result : results) {
    HW_ASSERT(pretty_writer.test_finished(result));
    HW_ASSERT(coloured_writer.test_finished(result));
    HW_ASSERT(json_writer.test_finished(result));
  }
  const std::string long_line =
      "test suite::a_test_with_a_name_longer_than_any_other ... ignored, a reason that is "
      "longer still, to make the line longer\n";
  // The lines are compared request by request, so each line must be exactly one write, with
  // nothing left over from the longer line before it.
  HW_CHECK_EQ(pretty.requests, (std::vector<std::string>{long_line, "test b ... ok\n",
                                                         "test mid::name ... FAILED <1.250s>\n",
                                                         long_line, "test c ... ok\n"}));
  // mid::name has a time but no time class, so its time is left uncoloured while its verdict is
  // still coloured.
  HW_CHECK_EQ(coloured.all(),
              "test suite::a_test_with_a_name_longer_than_any_other ... \x1b[33mignored\x1b[0m, a "
              "reason that is longer still, to make the line longer\n"
              "test b ... \x1b[32mok\x1b[0m\n"
              "test mid::name ... \x1b[31mFAILED\x1b[0m <1.250s>\n"
              "test suite::a_test_with_a_name_longer_than_any_other ... \x1b[33mignored\x1b[0m, a "
              "reason that is longer still, to make the line longer\n"
              "test c ... \x1b[32mok\x1b[0m\n");
  // A JSON line carries the reason as "message" and leaves out any field the result lacks, such as
  // exec_time for a test with no time.
  const std::string long_json = R"({ "type": "test", "event": "ignored", "name": )"
                                R"("suite::a_test_with_a_name_longer_than_any_other", "message": )"
                                R"("a reason that is longer still, to make the line longer" })"
                                "\n";
  HW_CHECK_EQ(json.requests,
              (std::vector<std::string>{
                  long_json,
                  R"({ "type": "test", "event": "ok", "name": "b" })"
                  "\n",
                  R"({ "type": "test", "event": "failed", "name": "mid::name", "exec_time": 1.25, )"
                  R"("message": "x" })"
                  "\n",
                  long_json,
                  R"({ "type": "test", "event": "ok", "name": "c" })"
                  "\n"}));
}

HW_TEST(text_writers_list_one_line_per_entry) {
  // An entry holds its name, whether it is a benchmark and whether it is ignored. The text listing
  // line shows only the kind, never the ignored flag.
  HW_CHECK_EQ(listing_line({"net::ping", false, true}), "net::ping: test\n");
  HW_CHECK_EQ(listing_line({"net::ping_speed", true, false}), "net::ping_speed: benchmark\n");
}

HW_TEST(json_writer_reports_each_test_as_one_line_that_escapes_what_it_carries) {
  // The quote in the name is escaped, and the ignored flag appears as "ignored": true.
  HW_CHECK_EQ(json_test_listed_line({"a\"b", false, true}),
              R"({ "type": "test", "event": "discovered", "name": "a\"b", "ignored": true })"
              "\n");
  // The benchmark flag turns the type into "bench".
  HW_CHECK_EQ(json_test_started_line({"speed", true, false}),
              R"({ "type": "bench", "event": "started", "name": "speed" })"
              "\n");
  TestResult failed = result_of("t", Verdict::failed);
  failed.exec_time = ElapsedTime{1, 500'000'000};
  failed.outcome.reason = "boom";
  failed.output = std::string("q\" b\\ n\n r\r t\t c\x01 d\x7f \xff\xc3 \xc3\xa9 ") + '\0';
  HW_CHECK_EQ(json_test_finished_line(failed),
              R"({ "type": "test", "event": "failed", "name": "t", "exec_time": 1.5, )"
              R"("message": "boom", "stdout": "q\" b\\ n\n r\r t\t c\u0001 d\u007f \u00ff\u00c3 )"
              "\xc3\xa9"
              R"( \u0000" })"
              "\n");
  TestResult measured = result_of("speed", Verdict::passed);
  measured.benchmark = true;
  // 120,000 ps and 7,000 ps are 120 ns and 7 ns. A benchmark line reports median and deviation and
  // carries no exec_time.
  measured.bench = BenchFigures{120'000, 7'000};
  HW_CHECK_EQ(
      json_test_finished_line(measured),
      R"({ "type": "bench", "event": "ok", "name": "speed", "median": 120, "deviation": 7 })"
      "\n");
  // A skip is written as the "ignored" event, with no "message" key when it has no reason.
  HW_CHECK_EQ(json_test_finished_line(result_of("i", Verdict::skipped)),
              R"({ "type": "test", "event": "ignored", "name": "i" })"
              "\n");
}

HW_TEST(junit_writer_writes_one_testcase_element_per_test_escaping_what_it_carries) {
  // A pass with no output and no time gives a self-closing element with no time attribute.
  HW_CHECK_EQ(junit_testcase(result_of("ok_test", Verdict::passed)),
              R"(<testcase classname="test" name="ok_test"/>)");
  HW_CHECK_EQ(junit_testcase(result_of("skip", Verdict::skipped)),
              R"(<testcase classname="test" name="skip"><skipped/></testcase>)");
  // A passing test's output is in the result only when it is to be shown.
  TestResult shown = result_of("shown", Verdict::passed);
  shown.output = "pong\n";
  HW_CHECK_EQ(junit_testcase(shown),
              R"(<testcase classname="test" name="shown"><system-out>pong&#10;</system-out>)"
              R"(</testcase>)");
  TestResult failed = result_of("t", Verdict::failed);
  // 12,345,678 ns is written as seconds to three decimals, time="0.012".
  failed.exec_time = ElapsedTime{0, 12'345'678};
  // The message attribute takes only the reason's first line; the element body holds the whole
  // reason, with the line feed written as &#10;.
  failed.outcome.reason = "a < b & \"c\"\n  at x.cpp:1";
  // In the expected text, the > of "]]>" becomes &gt; and the quotes become &apos;. The carriage
  // return and tab become character references. The control byte and the lone invalid byte are
  // written as the four characters backslash, x and two hex digits.
  failed.output = "]]> 'q'\r\t\x01\xff \xc3\xa9";
  HW_CHECK_EQ(junit_testcase(failed),
              R"(<testcase classname="test" name="t" time="0.012">)"
              R"(<failure type="failure" message="a &lt; b &amp; &quot;c&quot;">)"
              R"(a &lt; b &amp; &quot;c&quot;&#10;  at x.cpp:1</failure>)"
              R"(<system-out>]]&gt; &apos;q&apos;&#13;&#9;\x01\xff )"
              "\xc3\xa9"
              R"(</system-out></testcase>)");
}

// classname is the suite, and name is the rest of the name after the suite and its "::". An empty
// suite gives classname "test" and leaves the whole name.
HW_TEST(junit_writer_names_a_test_of_a_suite_by_its_suite_and_the_rest_of_its_name) {
  const auto testcase = [](const char* name, const char* suite) {
    TestResult result = result_of(name, Verdict::passed);
    result.suite = suite;
    return junit_testcase(result);
  };
  HW_CHECK_EQ(testcase("ring::pushes", "ring"), R"(<testcase classname="ring" name="pushes"/>)");
  HW_CHECK_EQ(testcase("codec::ini::reads::1", "codec::ini"),
              R"(<testcase classname="codec::ini" name="reads::1"/>)");
  HW_CHECK_EQ(testcase("parses::http", ""), R"(<testcase classname="test" name="parses::http"/>)");
  // The suite is escaped in the classname attribute, just as a name is.
  HW_CHECK_EQ(testcase("a&b::c", "a&b"), R"(<testcase classname="a&amp;b" name="c"/>)");
}

// Figures are kept in picoseconds: from 1 ns up the text is whole nanoseconds (rounded, the
// digits grouped in threes), below it two decimals, and three below 0.1 ns, the deviation
// with the median's decimals; the JSON report writes the same numbers ungrouped.
HW_TEST(bench_figures_show_whole_nanoseconds_or_the_decimals_a_sub_nanosecond_time_needs) {
  struct Case {
    std::uint64_t median_ps;
    std::uint64_t deviation_ps;
    const char* pretty;
    const char* json;
  };
  // Worked rounding: 1,499 ps is 1.499 ns and shows 1, while 1,500 ps shows 2, so halves round up.
  // UINT64_MAX ps is 18,446,744,073,709,551.615 ns and rounds to ...552. Below 1 ns, 999 ps rounds
  // to 1.00 and 305 ps to 0.31, and a deviation of 1,234,567 ps takes the median's two decimals as
  // 1,234.57. 100 ps is not below 0.1 ns and keeps two decimals, while 99 ps takes three.
  const Case cases[] = {
      {1'000, 0, " 1 ns/iter (+/- 0)", R"("median": 1, "deviation": 0)"},
      {1'499, 499, " 1 ns/iter (+/- 0)", R"("median": 1, "deviation": 0)"},
      {1'500, 500, " 2 ns/iter (+/- 1)", R"("median": 2, "deviation": 1)"},
      {7'000, 7'000, " 7 ns/iter (+/- 7)", R"("median": 7, "deviation": 7)"},
      {12'000, 3'400, " 12 ns/iter (+/- 3)", R"("median": 12, "deviation": 3)"},
      {123'000, 0, " 123 ns/iter (+/- 0)", R"("median": 123, "deviation": 0)"},
      {1'234'000, 1'234'000, " 1,234 ns/iter (+/- 1,234)", R"("median": 1234, "deviation": 1234)"},
      {123'456'000, 12'345'000, " 123,456 ns/iter (+/- 12,345)",
       R"("median": 123456, "deviation": 12345)"},
      {1'000'000'000, 0, " 1,000,000 ns/iter (+/- 0)", R"("median": 1000000, "deviation": 0)"},
      {UINT64_MAX, UINT64_MAX, " 18,446,744,073,709,552 ns/iter (+/- 18,446,744,073,709,552)",
       R"("median": 18446744073709552, "deviation": 18446744073709552)"},
      {999, 20, " 1.00 ns/iter (+/- 0.02)", R"("median": 1.00, "deviation": 0.02)"},
      {310, 24, " 0.31 ns/iter (+/- 0.02)", R"("median": 0.31, "deviation": 0.02)"},
      {305, 1'234'567, " 0.31 ns/iter (+/- 1,234.57)", R"("median": 0.31, "deviation": 1234.57)"},
      {100, 4, " 0.10 ns/iter (+/- 0.00)", R"("median": 0.10, "deviation": 0.00)"},
      {99, 5, " 0.099 ns/iter (+/- 0.005)", R"("median": 0.099, "deviation": 0.005)"},
      {7, 0, " 0.007 ns/iter (+/- 0.000)", R"("median": 0.007, "deviation": 0.000)"},
      {0, 0, " 0.000 ns/iter (+/- 0.000)", R"("median": 0.000, "deviation": 0.000)"},
  };
  for (const Case& c : cases) {
    // Labels any failing check with the case's median.
    HW_INFO("median ", c.median_ps, " ps");
    HW_CHECK_EQ(bench_figures_text(BenchFigures{c.median_ps, c.deviation_ps}), c.pretty);
    TestResult measured = result_of("speed", Verdict::passed);
    measured.benchmark = true;
    measured.bench = BenchFigures{c.median_ps, c.deviation_ps};
    HW_CHECK_EQ(
        json_test_finished_line(measured),
        std::string(R"({ "type": "bench", "event": "ok", "name": "speed", )") + c.json + " }\n");
  }
}

HW_TEST(text_writers_format_counts_seeds_and_listings) {
  // A count of 1 takes the singular "test".
  HW_CHECK_EQ(run_start_line(1, std::nullopt), "\nrunning 1 test\n");
  // A seed that is present adds the clause, even when the seed is zero.
  HW_CHECK_EQ(run_start_line(0, 0), "\nrunning 0 tests (shuffle seed: 0)\n");
  HW_CHECK_EQ(run_start_line(2, UINT64_MAX),
              "\nrunning 2 tests (shuffle seed: 18446744073709551615)\n");
  // An empty listing has no leading blank line, while a listing with entries starts with one. A
  // count of 1 takes a singular noun.
  HW_CHECK_EQ(listing_summary({}), "0 tests, 0 benchmarks\n");
  HW_CHECK_EQ(listing_summary({1, 1, 0}), "\n1 test, 1 benchmark\n");
  HW_CHECK_EQ(listing_summary({0, 3, 0}), "\n0 tests, 3 benchmarks\n");
  RunCounts counts;
  counts.passed = 1;
  counts.failed = 2;
  counts.ignored = 3;
  counts.measured = 4;
  counts.filtered_out = 5;
  // With exec_time unset, the summary has no "finished in" clause.
  HW_CHECK_EQ(result_counts(counts),
              ". 1 passed; 2 failed; 3 ignored; 4 measured; 5 filtered out\n\n");
  // 2.5 s is shown to two decimals as 2.50s.
  counts.exec_time = ElapsedTime{2, 500'000'000};
  HW_CHECK_EQ(result_counts(counts),
              ". 1 passed; 2 failed; 3 ignored; 4 measured; 5 filtered out; finished in 2.50s\n\n");
}

// The terse writer writes nothing for a listing, not even the summary line.
HW_TEST(text_writers_list_only_in_the_pretty_format) {
  CapturedOutput pretty;
  PrettyWriter pretty_writer(OutputSink::plain(pretty.out), false);
  HW_ASSERT(pretty_writer.listing_start());
  HW_ASSERT(pretty_writer.listing_finish({}));
  HW_CHECK_EQ(pretty.all(), "0 tests, 0 benchmarks\n");

  CapturedOutput terse;
  TerseWriter terse_writer(OutputSink::plain(terse.out), false);
  HW_ASSERT(terse_writer.listing_start());
  HW_ASSERT(terse_writer.listing_finish({}));
  HW_CHECK(terse.requests.empty());
}

HW_TEST(text_writers_stop_at_the_first_failed_write) {
  CapturedOutput output;
  // Request 0 goes through, and every later request fails with EPIPE and is recorded as
  // "(failed)".
  output.fail_from = 1;
  output.fail_with = EPIPE;
  PrettyWriter writer(OutputSink::plain(output.out), false);
  HW_ASSERT(writer.run_start(0, std::nullopt));
  const auto verdict = writer.run_finish(finished_counts());
  HW_ASSERT(!verdict);
  HW_CHECK_EQ(verdict.error(), IoError::from_errno(EPIPE));
  // Only one failed request follows, because the writer returns the first error instead of writing
  // the rest of the summary.
  HW_CHECK_EQ(output.requests, (std::vector<std::string>{"\nrunning 0 tests\n", "(failed)"}));
}

HW_TEST(json_writer_writes_one_whole_line_per_operation) {
  CapturedOutput output;
  JsonWriter writer(OutputSink::plain(output.out));
  HW_ASSERT(writer.listing_start());
  HW_ASSERT(writer.listing_finish({}));
  HW_ASSERT(writer.run_start(0, 42));
  RunCounts counts = finished_counts();
  // 999 ns is written as 0.000000999: JSON keeps nanosecond digits with trailing zeros dropped,
  // unlike the text's two decimals.
  counts.exec_time = ElapsedTime{0, 999};
  HW_ASSERT(writer.run_finish(counts));
  HW_CHECK_EQ(
      output.requests,
      (std::vector<std::string>{
          "{ \"type\": \"suite\", \"event\": \"discovery\" }\n",
          "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 0, \"benchmarks\": 0, "
          "\"total\": 0, \"ignored\": 0 }\n",
          "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 0, "
          "\"shuffle_seed\": 42 }\n",
          "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 0, \"failed\": 0, "
          "\"ignored\": 0, \"measured\": 0, \"filtered_out\": 0, \"exec_time\": "
          "0.000000999 }\n"}));
}

HW_TEST(json_writer_formats_every_count_and_the_outcome) {
  // total is tests plus benchmarks, 2 + 3 = 5; ignored is reported on its own.
  HW_CHECK_EQ(json_listing_line({2, 3, 1}),
              "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 2, \"benchmarks\": 3, "
              "\"total\": 5, \"ignored\": 1 }\n");
  // Without a seed there is no shuffle_seed key.
  HW_CHECK_EQ(json_run_started_line(7, std::nullopt),
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 7 }\n");
  HW_CHECK_EQ(json_run_started_line(0, UINT64_MAX),
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 0, "
              "\"shuffle_seed\": 18446744073709551615 }\n");
  RunCounts counts;
  counts.passed = 1;
  counts.failed = 2;
  counts.ignored = 3;
  counts.measured = 4;
  counts.filtered_out = 5;
  // A nonzero failed count gives the "failed" event, and an unset exec_time leaves its key out.
  HW_CHECK_EQ(json_run_finished_line(counts),
              "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 1, \"failed\": 2, "
              "\"ignored\": 3, \"measured\": 4, \"filtered_out\": 5 }\n");
  counts.failed = 0;
  counts.exec_time = ElapsedTime{0, 0};
  // A zero time is written as 0, with no decimals.
  HW_CHECK_EQ(json_run_finished_line(counts),
              "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 1, \"failed\": 0, "
              "\"ignored\": 3, \"measured\": 4, \"filtered_out\": 5, \"exec_time\": 0 }\n");
  counts.exec_time = ElapsedTime{3, 250'000'000};
  HW_CHECK_EQ(json_run_finished_line(counts),
              "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 1, \"failed\": 0, "
              "\"ignored\": 3, \"measured\": 4, \"filtered_out\": 5, \"exec_time\": 3.25 }\n");
  // Every number at its largest.
  RunCounts largest;
  largest.total = largest.passed = largest.failed = largest.ignored = largest.measured =
      largest.filtered_out = UINT64_MAX;
  // UINT64_MAX s plus 999,999,999 ns rounds to one more than UINT64_MAX. Both the JSON line and
  // the text summary print that figure, 18446744073709551616.
  largest.exec_time = ElapsedTime{UINT64_MAX, 999'999'999};
  const std::string max = "18446744073709551615";
  HW_CHECK_EQ(json_run_finished_line(largest),
              "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": " + max +
                  ", \"failed\": " + max + ", \"ignored\": " + max + ", \"measured\": " + max +
                  ", \"filtered_out\": " + max + ", \"exec_time\": 18446744073709551616 }\n");
  HW_CHECK_EQ(result_counts(largest),
              ". " + max + " passed; " + max + " failed; " + max + " ignored; " + max +
                  " measured; " + max + " filtered out; finished in 18446744073709551616.00s\n\n");
  // JUnit's tests are the tests reported: at their largest when those add up to it.
  RunCounts reported;
  // tests is passed + failed + ignored + measured, here (UINT64_MAX - 1) + 1, which is exactly
  // UINT64_MAX; total plays no part.
  reported.failed = UINT64_MAX - 1;
  reported.ignored = 1;
  HW_CHECK_EQ(junit_testsuite_tag(reported),
              "<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" "
              "failures=\"18446744073709551614\" tests=\"" +
                  max + "\" skipped=\"1\" >");
}

HW_TEST(report_writers_the_verdict_is_false_exactly_when_a_test_failed) {
  // The literals are unsigned int and convert to std::uint64_t for the loop variable.
  for (const std::uint64_t failed : {0u, 1u}) {
    HW_CAPTURE(failed);
    RunCounts counts = finished_counts();
    counts.passed = 3;
    counts.failed = failed;
    CapturedOutput pretty;
    CapturedOutput terse;
    CapturedOutput json;
    CapturedOutput junit;
    std::unique_ptr<ReportWriter> writers[] = {
        std::make_unique<PrettyWriter>(OutputSink::plain(pretty.out), false),
        std::make_unique<TerseWriter>(OutputSink::plain(terse.out), false),
        std::make_unique<JsonWriter>(OutputSink::plain(json.out)),
        std::make_unique<JunitWriter>(OutputSink::plain(junit.out)),
    };
    for (const auto& writer : writers) {
      const auto verdict = writer->run_finish(counts);
      HW_ASSERT(verdict);
      HW_CHECK_EQ(*verdict, failed == 0);
    }
  }
}

// The JUnit writer keeps the whole document and passes it on as one request from run_finish.
HW_TEST(junit_writer_passes_the_document_on_only_with_its_final_line_feed) {
  CapturedOutput output;
  JunitWriter writer(OutputSink::plain(output.out));
  HW_ASSERT(writer.run_start(0, 7));
  // run_start writes nothing yet, even with a seed.
  HW_CHECK(output.requests.empty());
  HW_ASSERT(writer.run_finish(finished_counts()));
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" "
      "package=\"test\" id=\"0\" errors=\"0\" failures=\"0\" tests=\"0\" skipped=\"0\" "
      "><system-out/><system-err/></testsuite></testsuites>\n";
  HW_CHECK_EQ(output.requests, std::vector<std::string>{document});
}

HW_TEST(junit_writer_puts_each_count_in_its_attribute) {
  RunCounts counts;
  counts.total = 20;  // tests selected; those that never ran (fail-fast) are not counted
  counts.passed = 4;
  counts.failed = 1;
  counts.ignored = 3;
  counts.measured = 5;
  counts.filtered_out = 6;
  // tests is passed + failed + ignored + measured = 4 + 1 + 3 + 5 = 13; total and filtered_out are
  // not counted in it.
  HW_CHECK_EQ(junit_testsuite_tag(counts),
              "<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"1\" "
              "tests=\"13\" skipped=\"3\" >");
  counts.passed = 0;
  counts.ignored = 0;
  counts.measured = 0;
  // failed alone at UINT64_MAX makes tests UINT64_MAX.
  counts.failed = UINT64_MAX;
  HW_CHECK_EQ(junit_testsuite_tag(counts),
              "<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" "
              "failures=\"18446744073709551615\" tests=\"18446744073709551615\" skipped=\"0\" >");
}

HW_TEST(junit_writer_writes_the_characters_xml_forbids_as_escaped_bytes) {
  struct Case {
    std::string_view text;
    std::string_view escaped;
  };
  const Case cases[] = {
      {"\xef\xbf\xbe", "\\xef\\xbf\\xbe"},  // U+FFFE
      {"\xef\xbf\xbf", "\\xef\\xbf\\xbf"},  // U+FFFF
      {"a\xef\xbf\xbd"
       "b",
       "a\xef\xbf\xbd"
       "b"},                                                             // U+FFFD is a character
      {"\xee\x80\x80\xf4\x8f\xbf\xbf", "\xee\x80\x80\xf4\x8f\xbf\xbf"},  // U+E000, U+10FFFF
      {"\xef\xbf", "\\xef\\xbf"},                                        // cut short
      {"\x0b\x1f\x7f", "\\x0b\\x1f\\x7f"},
  };
  for (const Case& c : cases) {
    std::string document;
    // append_xml_text appends to the string it is given, so it starts empty for each case.
    append_xml_text(document, c.text);
    HW_CHECK_EQ(document, c.escaped);
  }
}

HW_TEST(junit_writer_fails_at_the_final_line_feed_on_a_broken_pipe) {
  CapturedOutput output;
  // The very first request fails, so the document's single write is the one recorded as
  // "(failed)".
  output.fail_from = 0;
  output.fail_with = EPIPE;
  JunitWriter writer(OutputSink::plain(output.out));
  HW_ASSERT(writer.run_start(0, std::nullopt));
  const auto verdict = writer.run_finish(finished_counts());
  HW_ASSERT(!verdict);
  HW_CHECK_EQ(verdict.error(), IoError::from_errno(EPIPE));
  HW_CHECK_EQ(output.requests, std::vector<std::string>{"(failed)"});
}

}  // namespace
}  // namespace hwsuite

namespace hwsuite {
namespace {

HW_TEST(report_writers_show_the_reason_of_a_test_that_skipped_itself) {
  TestResult skipped = result_of("needs_rig", Verdict::skipped);
  // The reason holds characters that JSON leaves as they are but XML must escape.
  skipped.outcome.reason = "no rig <attached> \"here\"";
  CapturedOutput pretty;
  HW_ASSERT(PrettyWriter(OutputSink::plain(pretty.out), false).test_skipped(skipped));
  HW_CHECK_EQ(pretty.all(), "test needs_rig ... ignored, no rig <attached> \"here\"\n");
  CapturedOutput terse;
  HW_ASSERT(TerseWriter(OutputSink::plain(terse.out), false).test_skipped(skipped));
  // The terse writer shows only i and never the reason.
  HW_CHECK_EQ(terse.all(), "i");
  HW_CHECK_EQ(json_test_finished_line(skipped),
              R"({ "type": "test", "event": "ignored", "name": "needs_rig", )"
              R"("message": "no rig <attached> \"here\"" })"
              "\n");
  HW_CHECK_EQ(junit_testcase(skipped),
              R"(<testcase classname="test" name="needs_rig">)"
              R"(<skipped message="no rig &lt;attached&gt; &quot;here&quot;"/></testcase>)");
}

HW_TEST(report_writers_show_every_failure_of_a_test_then_the_reason) {
  TestResult failed = result_of("t", Verdict::crashed);
  // Each entry gives file, line, origin, a flag, the text and an empty last field.
  failed.outcome.failures = {{"a.cpp", 3, FailureOrigin::check, false, "x < y", ""},
                             {"a.cpp", 4, FailureOrigin::message, true, "boom", ""}};
  failed.outcome.reason = "the test's process was killed by signal 6 (Aborted)";
  // Each failure is written as "file:line: " and its text. A check origin adds "check failed: "
  // and a message origin adds nothing. The reason comes last.
  const std::string message =
      "a.cpp:3: check failed: x < y\na.cpp:4: boom\n"
      "the test's process was killed by signal 6 (Aborted)";
  HW_CHECK_EQ(failed.message(), message);
  // The JUnit message attribute holds only the first failure's line.
  HW_CHECK_EQ(junit_testcase(failed),
              R"(<testcase classname="test" name="t"><failure type="failure" message="a.cpp:3: )"
              R"(check failed: x &lt; y">a.cpp:3: check failed: x &lt; y&#10;a.cpp:4: boom&#10;)"
              R"(the test&apos;s process was killed by signal 6 (Aborted)</failure>)"
              R"(</testcase>)");
  CapturedOutput terse;
  TerseWriter writer(OutputSink::plain(terse.out), false);
  // Every verdict other than passed and skipped (failed, timed_out, crashed and exited) is written
  // as F.
  for (const Verdict verdict : {Verdict::failed, Verdict::timed_out, Verdict::crashed,
                                Verdict::exited, Verdict::passed, Verdict::skipped}) {
    HW_ASSERT(writer.test_finished(result_of("t", verdict)));
  }
  HW_CHECK_EQ(terse.all(), "FFFF.i");
}

}  // namespace
}  // namespace hwsuite
