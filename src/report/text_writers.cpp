#include "report/text_writers.h"

#include <vector>

#include "base/decimal.h"
#include "report/report_line.h"
#include "report/seconds_text.h"

namespace hwsuite {

namespace {

constexpr std::uint32_t k_red = 1;
constexpr std::uint32_t k_green = 2;
constexpr std::uint32_t k_yellow = 3;
constexpr std::uint32_t k_cyan = 6;

void append_counted(ReportLine& line, std::uint64_t count, std::string_view noun) {
  line << count << " " << noun;
  if (count != 1) {
    line << "s";
  }
}

// The digits of `value` grouped in threes with commas: "1,234,567".
std::string grouped(std::uint64_t value) {
  const std::string digits = decimal(value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) {
      text += ',';
    }
    text += digits[i];
  }
  return text;
}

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

std::string bench_figures_text(const BenchFigures& figures) {
  return " " + grouped(figures.median) + " ns/iter (+/- " + grouped(figures.deviation) + ")";
}

std::string output_entry(std::string_view name, std::string_view output, std::string_view message) {
  std::string text = "\n---- ";
  text += name;
  text += " stdout ----\n";
  append_line(text, output);
  append_line(text, message);
  return text;
}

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
  if (counts.exec_time) {
    line << "; finished in " << two_decimal_seconds(counts.exec_time->as_seconds()) << "s";
  }
  line << "\n\n";
  return line;
}

Expected<void, IoError> TextWriter::write_piece(std::string_view text) {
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
    if (auto written = write_piece("    " + item.name + "\n"); !written) {
      return written;
    }
  }
  return {};
}

Expected<void, IoError> TextWriter::write_result(const RunCounts& counts) {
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
  if (auto written =
          sink_.write_coloured(passed ? "ok" : "FAILED", passed ? k_green : k_red, colour_on_);
      !written) {
    return written;
  }
  return write_piece(result_counts(counts));
}

Expected<bool, IoError> TextWriter::run_finish(const RunCounts& counts) {
  if (auto written = write_result(counts); !written) {
    return unexpected(std::move(written.error()));
  }
  return run_passed(counts);
}

Expected<void, IoError> PrettyWriter::listing_finish(const ListingCounts& counts) {
  return write_piece(listing_summary(counts));
}

Expected<void, IoError> PrettyWriter::test_finished(const TestResult& result) {
  // The line in its parts; a part with a colour is a coloured word.
  struct Part {
    std::string text;
    std::optional<std::uint32_t> colour;
  };
  const VerdictText verdict = verdict_text(result);
  std::vector<Part> parts;
  parts.push_back({"test " + result.name + " ... ", std::nullopt});
  parts.push_back({std::string(verdict.word), verdict.colour});
  if (result.verdict() == Verdict::skipped && !result.outcome.reason.empty()) {
    parts.push_back({", " + result.outcome.reason, std::nullopt});
  }
  if (result.bench) {
    parts.push_back({bench_figures_text(*result.bench), std::nullopt});
  }
  if (result.exec_time) {
    parts.push_back({" ", std::nullopt});
    std::string time = "<" + three_decimal_seconds(result.exec_time->as_seconds()) + "s>";
    if (result.time_class == TimeClass::normal) {
      parts.push_back({std::move(time), std::nullopt});
    } else {
      parts.push_back({std::move(time), result.time_class == TimeClass::warn ? k_yellow : k_red});
    }
  }
  parts.push_back({"\n", std::nullopt});
  if (!colour_on_) {
    // Without colour the line goes out whole, in one write.
    std::string line;
    for (const Part& part : parts) {
      line += part.text;
    }
    return write_piece(line);
  }
  for (const Part& part : parts) {
    auto written = part.colour ? sink_.write_coloured(part.text, *part.colour, colour_on_)
                               : write_piece(part.text);
    if (!written) {
      return written;
    }
  }
  return {};
}

Expected<void, IoError> TerseWriter::listing_finish(const ListingCounts& counts) {
  static_cast<void>(counts);
  return {};
}

Expected<void, IoError> TerseWriter::test_finished(const TestResult& result) {
  const VerdictText verdict = verdict_text(result);
  line_open_ = true;
  return sink_.write_coloured(verdict.character, verdict.colour, colour_on_);
}

Expected<bool, IoError> TerseWriter::run_finish(const RunCounts& counts) {
  if (line_open_) {
    if (auto written = write_piece("\n"); !written) {
      return unexpected(std::move(written.error()));
    }
  }
  return TextWriter::run_finish(counts);
}

}  // namespace hwsuite
