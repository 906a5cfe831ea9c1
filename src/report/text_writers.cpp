/*
 * Builds the human-readable run report. Helpers turn counts, listings, bench figures and captured
 * output into text, and TextWriter writes the text through its OutputSink, flushing after every
 * piece. PrettyWriter writes one line per finished test, split into coloured and plain segments
 * when colour is on. TerseWriter writes one coloured character per test and closes that line
 * before the result. Both end in TextWriter::run_finish, which writes the successes section when
 * output is shown, the failures section when a test failed, and the result line, then returns
 * whether the run passed.
 */
#include "report/text_writers.h"

#include <vector>

#include "base/decimal.h"
#include "report/bench_text.h"
#include "report/report_line.h"
#include "report/seconds_text.h"

namespace hwsuite {

namespace {

constexpr std::uint32_t k_red = 1;
constexpr std::uint32_t k_green = 2;
constexpr std::uint32_t k_yellow = 3;
constexpr std::uint32_t k_cyan = 6;

// The plural is a bare "s" for every count but one: "0 tests", "1 test", "2 tests".
void append_counted(ReportLine& line, std::uint64_t count, std::string_view noun) {
  line << count << " " << noun;
  if (count != 1) {
    line << "s";
  }
}

// An empty part adds nothing, and a part that already ends in a line feed gets no second one.
void append_line(std::string& text, std::string_view part) {
  text += part;
  if (!part.empty() && part.back() != '\n') {
    text += '\n';
  }
}

// The word (pretty) and character (terse) of a result, and their colour.
struct VerdictText {
  std::string_view word;
  std::string_view character;
  std::uint32_t colour;
};

// A measured benchmark passes but shows as "bench:" and "b"; every failing verdict shares one word
// and one character.
VerdictText verdict_text(const TestResult& result) {
  switch (result.verdict()) {
    case Verdict::passed:
      if (result.measured()) {
        return {"bench:", "b", k_cyan};
      }
      return {"ok", ".", k_green};
    case Verdict::skipped:
      return {"ignored", "i", k_yellow};
    case Verdict::failed:
    case Verdict::timed_out:
    case Verdict::crashed:
    case Verdict::exited:
      break;
  }
  return {"FAILED", "F", k_red};
}

}  // namespace

std::string listing_line(const ListedTest& test) {
  std::string line(test.name);
  line += test.benchmark ? ": benchmark\n" : ": test\n";
  return line;
}

void append_bench_figures(std::string& text, const BenchFigures& figures) {
  // The decimal count is chosen from the median and used for both numbers, so they share one
  // precision.
  const unsigned decimals = bench_decimals(figures.median_ps);
  text += ' ';
  append_bench_nanoseconds(text, figures.median_ps, decimals, true);
  text += " ns/iter (+/- ";
  append_bench_nanoseconds(text, figures.deviation_ps, decimals, true);
  text += ')';
}

std::string bench_figures_text(const BenchFigures& figures) {
  std::string text;
  append_bench_figures(text, figures);
  return text;
}

std::string output_entry(std::string_view name, std::string_view output, std::string_view message) {
  std::string text = "\n---- ";
  text += name;
  text += " stdout ----\n";
  append_line(text, output);
  append_line(text, message);
  return text;
}

// With 3 tests and seed 42 this gives "\nrunning 3 tests (shuffle seed: 42)\n"; without a seed the
// bracket is left out.
ReportLine run_start_line(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  ReportLine line;
  line << "\nrunning ";
  append_counted(line, test_count, "test");
  if (shuffle_seed) {
    line << " (shuffle seed: " << *shuffle_seed << ")";
  }
  line << "\n";
  return line;
}

ReportLine listing_summary(const ListingCounts& counts) {
  ReportLine line;
  // An empty listing prints only "0 tests, 0 benchmarks", with no blank line before it.
  if (counts.tests != 0 || counts.benchmarks != 0) {
    line << "\n";
  }
  append_counted(line, counts.tests, "test");
  line << ", ";
  append_counted(line, counts.benchmarks, "benchmark");
  line << "\n";
  return line;
}

ReportLine result_counts(const RunCounts& counts) {
  ReportLine line;
  line << ". " << counts.passed << " passed; " << counts.failed << " failed; " << counts.ignored
       << " ignored; " << counts.measured << " measured; " << counts.filtered_out
       << " filtered out";
  // The time appears only when the run measured one, with two decimals, e.g. "; finished in
  // 0.13s".
  if (counts.exec_time) {
    line << "; finished in " << two_decimal_seconds(counts.exec_time->as_seconds()) << "s";
  }
  line << "\n\n";
  return line;
}

Expected<void, IoError> TextWriter::write_piece(std::string_view text) {
  // Flushing after every piece puts each line out before the run goes on; a write error returns
  // before the flush.
  if (auto written = sink_.write(text); !written) {
    return written;
  }
  return sink_.flush();
}

Expected<void, IoError> TextWriter::listing_start() { return {}; }

Expected<void, IoError> TextWriter::test_listed(const ListedTest& test) {
  return write_piece(listing_line(test));
}

Expected<void, IoError> TextWriter::run_start(std::uint64_t test_count,
                                              std::optional<std::uint64_t> shuffle_seed) {
  return write_piece(run_start_line(test_count, shuffle_seed));
}

// A section: its header, the entry of each item that has something to show, the header
// again, then the name of every item.
template <typename Item, typename EntryOf>
Expected<void, IoError> TextWriter::write_section(std::string_view header,
                                                  const std::vector<Item>& items,
                                                  EntryOf entry_of) {
  if (auto written = write_piece(header); !written) {
    return written;
  }
  for (const Item& item : items) {
    const std::string entry = entry_of(item);
    // Items with nothing to show, such as a success without output, get no entry but still appear
    // in the name list.
    if (entry.empty()) {
      continue;
    }
    if (auto written = write_piece(entry); !written) {
      return written;
    }
  }
  if (auto written = write_piece(header); !written) {
    return written;
  }
  for (const Item& item : items) {
    std::string line = "    ";
    line += item.name;
    line += '\n';
    if (auto written = write_piece(line); !written) {
      return written;
    }
  }
  return {};
}

Expected<void, IoError> TextWriter::write_result(const RunCounts& counts) {
  // The successes section depends only on show_output, and the failures section only on there
  // being failures.
  if (counts.show_output) {
    const auto entry = [](const Success& success) {
      return success.output.empty() ? std::string()
                                    : output_entry(success.name, success.output, {});
    };
    if (auto written = write_section("\nsuccesses:\n", counts.successes, entry); !written) {
      return written;
    }
  }
  if (!counts.failures.empty()) {
    const auto entry = [](const TestResult& failure) {
      return output_entry(failure.name, failure.output, failure.message());
    };
    if (auto written = write_section("\nfailures:\n", counts.failures, entry); !written) {
      return written;
    }
  }
  if (auto written = write_piece("\ntest result: "); !written) {
    return written;
  }
  const bool passed = run_passed(counts);
  // Only the verdict word is coloured, green for a passed run and red otherwise; write_coloured is
  // told whether colour is on.
  if (auto written =
          sink_.write_coloured(passed ? "ok" : "FAILED", passed ? k_green : k_red, colour_on_);
      !written) {
    return written;
  }
  return write_piece(result_counts(counts));
}

Expected<bool, IoError> TextWriter::run_finish(const RunCounts& counts) {
  if (auto written = write_result(counts); !written) {
    // The void error is moved into the bool-valued result; on success the verdict is worked out
    // again from the counts.
    return unexpected(std::move(written.error()));
  }
  return run_passed(counts);
}

Expected<void, IoError> PrettyWriter::listing_finish(const ListingCounts& counts) {
  return write_piece(listing_summary(counts));
}

Expected<void, IoError> PrettyWriter::test_finished(const TestResult& result) {
  // The line is put together in a buffer kept from test to test, in parts: those with a
  // colour (the verdict word, and a time past a limit) are coloured words.
  struct Part {
    std::size_t end;
    bool coloured;
    std::uint32_t colour;
  };
  // At most five parts are used: the text through " ... ", the verdict word, the text before the
  // time, the time, and the line feed.
  Part parts[6];
  std::size_t count = 0;
  std::string& line = line_;
  line.clear();
  const VerdictText verdict = verdict_text(result);
  line += "test ";
  line += result.name;
  line += " ... ";
  parts[count++] = {line.size(), false, 0};
  line += verdict.word;
  parts[count++] = {line.size(), true, verdict.colour};
  // A skip reason and bench figures go into the plain part that follows the verdict word.
  if (result.verdict() == Verdict::skipped && !result.outcome.reason.empty()) {
    line += ", ";
    line += result.outcome.reason;
  }
  if (result.bench) {
    append_bench_figures(line, *result.bench);
  }
  if (result.exec_time) {
    line += ' ';
    parts[count++] = {line.size(), false, 0};
    line += '<';
    line += three_decimal_seconds(result.exec_time->as_seconds());
    line += "s>";
    // The time is coloured only when its class is not normal: yellow for warn, red for any other
    // class.
    parts[count++] = {line.size(), result.time_class != TimeClass::normal,
                      result.time_class == TimeClass::warn ? k_yellow : k_red};
  }
  line += '\n';
  parts[count++] = {line.size(), false, 0};
  if (!colour_on_) {
    // Without colour the line goes out whole, in one write.
    return write_piece(line);
  }
  std::size_t begin = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Each segment runs from the previous part's end to this part's end, so together the parts
    // cover the line exactly once.
    const std::string_view text(line.data() + begin, parts[i].end - begin);
    begin = parts[i].end;
    if (text.empty()) {
      continue;
    }
    auto written = parts[i].coloured ? sink_.write_coloured(text, parts[i].colour, colour_on_)
                                     : write_piece(text);
    if (!written) {
      return written;
    }
  }
  return {};
}

Expected<void, IoError> TerseWriter::listing_finish(const ListingCounts& counts) {
  // The terse report writes no listing summary.
  static_cast<void>(counts);
  return {};
}

Expected<void, IoError> TerseWriter::test_finished(const TestResult& result) {
  const VerdictText verdict = verdict_text(result);
  // Set on every finished test, so that run_finish knows a line of characters is still open.
  line_open_ = true;
  return sink_.write_coloured(verdict.character, verdict.colour, colour_on_);
}

Expected<bool, IoError> TerseWriter::run_finish(const RunCounts& counts) {
  if (line_open_) {
    // Closes the character line before the result sections begin, and only when at least one
    // character was written.
    if (auto written = write_piece("\n"); !written) {
      return unexpected(std::move(written.error()));
    }
  }
  return TextWriter::run_finish(counts);
}

}  // namespace hwsuite
