#include "report/text_writers.h"

#include "report/report_line.h"
#include "report/seconds_text.h"

namespace hwsuite {

namespace {

constexpr std::uint32_t k_green = 2;

void append_counted(ReportLine& line, std::uint64_t count, std::string_view noun) {
  line << count << " " << noun;
  if (count != 1) {
    line << "s";
  }
}

}  // namespace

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

Expected<void, IoError> TextWriter::run_start(std::uint64_t test_count,
                                              std::optional<std::uint64_t> shuffle_seed) {
  return write_piece(run_start_line(test_count, shuffle_seed));
}

Expected<void, IoError> TextWriter::write_result(const RunCounts& counts) {
  if (counts.show_output) {
    if (auto written = write_piece("\nsuccesses:\n"); !written) {
      return written;
    }
    for (const Success& success : counts.successes) {
      if (auto written = write_piece("---- " + success.name + " stdout ----\n" + success.output);
          !written) {
        return written;
      }
    }
    if (auto written = write_piece("\nsuccesses:\n"); !written) {
      return written;
    }
  }
  if (auto written = write_piece("\ntest result: "); !written) {
    return written;
  }
  if (auto written = sink_.write_coloured("ok", k_green, colour_on_); !written) {
    return written;
  }
  return write_piece(result_counts(counts));
}

Expected<bool, IoError> TextWriter::run_finish(const RunCounts& counts) {
  if (auto written = write_result(counts); !written) {
    return unexpected(std::move(written.error()));
  }
  return counts.failed == 0;
}

Expected<void, IoError> PrettyWriter::listing_finish(const ListingCounts& counts) {
  return write_piece(listing_summary(counts));
}

Expected<void, IoError> TerseWriter::listing_finish(const ListingCounts& counts) {
  static_cast<void>(counts);
  return {};
}

Expected<void, IoError> TerseWriter::run_start(std::uint64_t test_count,
                                               std::optional<std::uint64_t> shuffle_seed) {
  test_count_ = test_count;
  return TextWriter::run_start(test_count, shuffle_seed);
}

}  // namespace hwsuite
