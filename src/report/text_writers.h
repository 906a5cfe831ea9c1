#pragma once
// PrettyWriter and TerseWriter: the human-readable reports. They write the same bytes for a
// run; only the pretty writer summarises a listing.

#include <cstdint>
#include <optional>
#include <string>

#include "entry/report_writer.h"
#include "report/report_line.h"
#include "terminal/output_sink.h"

namespace hwsuite {

// "\nrunning {count} test(s)[ (shuffle seed: {seed})]\n"
ReportLine run_start_line(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed);

// "{tests} test(s), {benchmarks} benchmark(s)\n", after an empty line when either is not 0.
ReportLine listing_summary(const ListingCounts& counts);

// ". {passed} passed; ... filtered out[; finished in {seconds}s]\n\n", what follows the
// verdict word on the result line.
ReportLine result_counts(const RunCounts& counts);

class TextWriter : public ReportWriter {
 public:
  Expected<void, IoError> listing_start() override;
  Expected<void, IoError> run_start(std::uint64_t test_count,
                                    std::optional<std::uint64_t> shuffle_seed) override;
  Expected<bool, IoError> run_finish(const RunCounts& counts) override;

 protected:
  TextWriter(OutputSink sink, bool colour_on) : sink_(std::move(sink)), colour_on_(colour_on) {}

  // One piece of text, flushed right after.
  Expected<void, IoError> write_piece(std::string_view text);
  // The successes section when asked for, then the result line.
  Expected<void, IoError> write_result(const RunCounts& counts);

  OutputSink sink_;
  bool colour_on_;
};

class PrettyWriter final : public TextWriter {
 public:
  PrettyWriter(OutputSink sink, bool colour_on) : TextWriter(std::move(sink), colour_on) {}
  Expected<void, IoError> listing_finish(const ListingCounts& counts) override;
};

class TerseWriter final : public TextWriter {
 public:
  TerseWriter(OutputSink sink, bool colour_on) : TextWriter(std::move(sink), colour_on) {}
  Expected<void, IoError> listing_finish(const ListingCounts& counts) override;
  Expected<void, IoError> run_start(std::uint64_t test_count,
                                    std::optional<std::uint64_t> shuffle_seed) override;

 private:
  std::uint64_t test_count_ = 0;
};

}  // namespace hwsuite
