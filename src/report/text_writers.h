#pragma once
// PrettyWriter and TerseWriter: the human-readable reports. They write the same bytes for a
// run; only the pretty writer summarises a listing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_line.h"
#include "report/report_writer.h"
#include "terminal/output_sink.h"

namespace hwsuite {

// "\nrunning {count} test(s)[ (shuffle seed: {seed})]\n"
ReportLine run_start_line(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed);

// "{tests} test(s), {benchmarks} benchmark(s)\n", after an empty line when either is not 0.
ReportLine listing_summary(const ListingCounts& counts);

// ". {passed} passed; ... filtered out[; finished in {seconds}s]\n\n", what follows the
// verdict word on the result line.
ReportLine result_counts(const RunCounts& counts);

// "{name}: test\n" or "{name}: benchmark\n", a listing's line for one entry.
std::string listing_line(const ListedTest& test);

// " {median} ns/iter (+/- {deviation})": whole nanoseconds with the digits grouped in threes
// from 1 ns up, and with the decimals of bench_decimals below.
std::string bench_figures_text(const BenchFigures& figures);
void append_bench_figures(std::string& text, const BenchFigures& figures);

// The section entry of one test's captured output (and failure message):
// "\n---- {name} stdout ----\n{output}{message}", each part ending in a line feed.
std::string output_entry(std::string_view name, std::string_view output, std::string_view message);

class TextWriter : public ReportWriter {
 public:
  Expected<void, IoError> listing_start() override;
  Expected<void, IoError> test_listed(const ListedTest& test) override;
  Expected<void, IoError> run_start(std::uint64_t test_count,
                                    std::optional<std::uint64_t> shuffle_seed) override;
  Expected<bool, IoError> run_finish(const RunCounts& counts) override;

 protected:
  TextWriter(OutputSink sink, bool colour_on) : sink_(std::move(sink)), colour_on_(colour_on) {}

  // One piece of text, flushed right after.
  Expected<void, IoError> write_piece(std::string_view text);
  template <typename Item, typename EntryOf>
  Expected<void, IoError> write_section(std::string_view header, const std::vector<Item>& items,
                                        EntryOf entry_of);
  // The successes section when asked for, the failures section when a test failed, then the
  // result line.
  Expected<void, IoError> write_result(const RunCounts& counts);

  OutputSink sink_;
  bool colour_on_;
};

// One line per test as it finishes: "test {name} ... {verdict}".
class PrettyWriter final : public TextWriter {
 public:
  PrettyWriter(OutputSink sink, bool colour_on) : TextWriter(std::move(sink), colour_on) {}
  Expected<void, IoError> listing_finish(const ListingCounts& counts) override;
  Expected<void, IoError> test_finished(const TestResult& result) override;

 private:
  std::string line_;  // the line of the last test, its buffer kept for the next
};

// One character per test as it finishes: "." passed, "F" failed, "i" ignored, "b" measured.
class TerseWriter final : public TextWriter {
 public:
  TerseWriter(OutputSink sink, bool colour_on) : TextWriter(std::move(sink), colour_on) {}
  Expected<void, IoError> listing_finish(const ListingCounts& counts) override;
  Expected<void, IoError> test_finished(const TestResult& result) override;
  Expected<bool, IoError> run_finish(const RunCounts& counts) override;

 private:
  bool line_open_ = false;  // characters were written since the run-start line
};

}  // namespace hwsuite
