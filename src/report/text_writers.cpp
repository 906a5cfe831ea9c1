#include "report/text_writers.h"

#include "base/decimal.h"
#include "report/seconds_text.h"

namespace hwsuite {

namespace {

constexpr std::uint32_t k_green = 2;

// Enough for every line with the largest numbers, so that a line is built in one allocation.
constexpr std::size_t k_line_capacity = 192;

void append_counted(std::string& text, std::uint64_t count, std::string_view noun) {
  text += decimal(count);
  text += ' ';
  text += noun;
  if (count != 1) {
    text += 's';
  }
}

}  // namespace

std::string run_start_line(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  std::string line;
  line.reserve(k_line_capacity);
  line += "\nrunning ";
  append_counted(line, test_count, "test");
  if (shuffle_seed) {
    line += " (shuffle seed: ";
    line += decimal(*shuffle_seed);
    line += ')';
  }
  line += '\n';
  return line;
}

std::string listing_summary(const ListingCounts& counts) {
  std::string text;
  text.reserve(k_line_capacity);
  if (counts.tests != 0 || counts.benchmarks != 0) {
    text += '\n';
  }
  append_counted(text, counts.tests, "test");
  text += ", ";
  append_counted(text, counts.benchmarks, "benchmark");
  text += '\n';
  return text;
}

std::string result_counts(const RunCounts& counts) {
  std::string text;
  text.reserve(k_line_capacity);
  text += ". ";
  text += decimal(counts.passed);
  text += " passed; ";
  text += decimal(counts.failed);
  text += " failed; ";
  text += decimal(counts.ignored);
  text += " ignored; ";
  text += decimal(counts.measured);
  text += " measured; ";
  text += decimal(counts.filtered_out);
  text += " filtered out";
  if (counts.exec_time) {
    text += "; finished in ";
    text += two_decimal_seconds(counts.exec_time->as_seconds());
    text += 's';
  }
  text += "\n\n";
  return text;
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

}  // namespace hwsuite
