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
  std::uint8_t passed;
  std::uint8_t has_bench;
  std::uint8_t unused;
  std::uint32_t unused_too;
  std::uint64_t nanoseconds;
  std::uint64_t bench_median;
  std::uint64_t bench_deviation;
  std::uint64_t message_size;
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
  header.passed = execution.passed ? 1 : 0;
  header.has_bench = execution.bench ? 1 : 0;
  header.nanoseconds = execution.nanoseconds;
  if (execution.bench) {
    header.bench_median = execution.bench->median;
    header.bench_deviation = execution.bench->deviation;
  }
  header.message_size = execution.message.size();
  header.output_size = execution.output.size();
  std::string record = header_bytes(header);
  record += execution.message;
  record += execution.output;
  return record;
}

std::optional<WorkerRecord> WorkerRecordReader::next() {
  if (broken_ || received_.size() - at_ < sizeof(RecordHeader)) {
    return std::nullopt;
  }
  RecordHeader header{};
  std::memcpy(&header, received_.data() + at_, sizeof header);
  // A worker never sends more than k_kept_output_bytes of either text (plus the note of what
  // was cut).
  constexpr std::uint64_t k_most = 2 * k_kept_output_bytes;
  bool sound = header.magic == k_magic;
  if (header.kind == k_started) {
    sound = sound && header.message_size == 0 && header.output_size == 0;
  } else {
    sound = sound && header.kind == k_finished && header.message_size <= k_most &&
            header.output_size <= k_most;
  }
  if (!sound) {
    broken_ = true;
    received_.clear();
    at_ = 0;
    return std::nullopt;
  }
  const std::size_t size = sizeof header + header.message_size + header.output_size;
  if (received_.size() - at_ < size) {
    return std::nullopt;
  }
  WorkerRecord record;
  record.index = header.index;
  if (header.kind == k_finished) {
    record.kind = WorkerRecord::Kind::finished;
    Execution& execution = record.execution;
    execution.passed = header.passed != 0;
    execution.nanoseconds = header.nanoseconds;
    if (header.has_bench != 0) {
      execution.bench = BenchFigures{header.bench_median, header.bench_deviation};
    }
    const char* text = received_.data() + at_ + sizeof header;
    execution.message.assign(text, header.message_size);
    execution.output.assign(text + header.message_size, header.output_size);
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
