#include "runner/worker_record.h"

#include <cstring>

namespace hwsuite {

namespace {

constexpr std::uint32_t k_magic = 0x68777263;  // tells a record from bytes a test wrote

enum : std::uint8_t { k_started = 1, k_finished = 2 };

struct RecordHeader {
  std::uint32_t magic;
  std::uint32_t index;
  std::uint8_t kind;
  std::uint8_t has_bench;
  std::uint16_t unused;
  std::uint32_t unused_too;
  std::uint64_t nanoseconds;
  std::uint64_t bench_median;
  std::uint64_t bench_deviation;
  std::uint64_t outcome_size;
  std::uint64_t output_size;
};

std::string header_bytes(const RecordHeader& header) {
  return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

}  // namespace

std::string started_record(std::uint32_t index) {
  RecordHeader header{};
  header.magic = k_magic;
  header.index = index;
  header.kind = k_started;
  return header_bytes(header);
}

std::string finished_record(std::uint32_t index, const Execution& execution) {
  RecordHeader header{};
  header.magic = k_magic;
  header.index = index;
  header.kind = k_finished;
  header.has_bench = execution.bench ? 1 : 0;
  header.nanoseconds = execution.nanoseconds;
  if (execution.bench) {
    header.bench_median = execution.bench->median;
    header.bench_deviation = execution.bench->deviation;
  }
  std::string outcome;
  encode_outcome(execution.outcome, outcome);
  header.outcome_size = outcome.size();
  header.output_size = execution.output.size();
  std::string record = header_bytes(header);
  record += outcome;
  record += execution.output;
  return record;
}

std::optional<WorkerRecord> WorkerRecordReader::next() {
  if (broken_ || received_.size() - at_ < sizeof(RecordHeader)) {
    return std::nullopt;
  }
  RecordHeader header{};
  std::memcpy(&header, received_.data() + at_, sizeof header);
  // A worker never sends more than k_kept_output_bytes of output (plus the note of what was
  // cut); the failures' texts are bounded by the recorder, the reason by keep_bounded.
  constexpr std::uint64_t k_most_output = 2 * k_kept_output_bytes;
  constexpr std::uint64_t k_most_outcome = 4 * k_kept_output_bytes;
  bool sound = header.magic == k_magic;
  if (header.kind == k_started) {
    sound = sound && header.outcome_size == 0 && header.output_size == 0;
  } else {
    sound = sound && header.kind == k_finished && header.outcome_size <= k_most_outcome &&
            header.output_size <= k_most_output;
  }
  if (!sound) {
    broken_ = true;
    received_.clear();
    at_ = 0;
    return std::nullopt;
  }
  const std::size_t size = sizeof header + header.outcome_size + header.output_size;
  if (received_.size() - at_ < size) {
    return std::nullopt;
  }
  WorkerRecord record;
  record.index = header.index;
  if (header.kind == k_finished) {
    record.kind = WorkerRecord::Kind::finished;
    Execution& execution = record.execution;
    execution.nanoseconds = header.nanoseconds;
    if (header.has_bench != 0) {
      execution.bench = BenchFigures{header.bench_median, header.bench_deviation};
    }
    const char* text = received_.data() + at_ + sizeof header;
    if (!decode_outcome(std::string_view(text, header.outcome_size), execution.outcome)) {
      broken_ = true;
      received_.clear();
      at_ = 0;
      return std::nullopt;
    }
    execution.output.assign(text + header.outcome_size, header.output_size);
  }
  at_ += size;
  if (at_ == received_.size()) {
    received_.clear();
    at_ = 0;
  } else if (at_ > (std::size_t{1} << 16) && at_ > received_.size() / 2) {
    received_.erase(0, at_);
    at_ = 0;
  }
  return record;
}

}  // namespace hwsuite
