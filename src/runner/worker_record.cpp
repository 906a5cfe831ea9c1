/*
 * Writes and reads the records a worker sends the harness: each is a RecordHeader copied byte for
 * byte, then an encoded outcome, then the test's output. A finished record is built in two steps:
 * begin_finished_record appends the header and outcome, and end_finished_record patches in the
 * output size once the caller has appended the output behind them. WorkerRecordReader::next checks
 * each header before trusting its sizes, waits until the whole record has arrived, and compacts
 * its buffer as records are consumed.
 */
#include "runner/worker_record.h"

#include <algorithm>
#include <cstring>

namespace hwsuite {

namespace {

constexpr std::uint32_t k_magic = 0x68777263;  // tells a record from bytes a test wrote

enum : std::uint8_t { k_started = 1, k_finished = 2 };

// Sent and read with memcpy, so writer and reader must share this layout. The 4+4+1+1+2+4 bytes
// before the 64-bit fields put them at offset 16, so the header is 56 bytes with no padding. The
// unused fields go out as zeros because each header is value-initialised.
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
  std::uint64_t outcome_size;  // 0: the outcome of a test that passed, with nothing more
  std::uint64_t output_size;
};

std::string_view header_bytes(const RecordHeader& header) {
  return std::string_view(reinterpret_cast<const char*>(&header), sizeof header);
}

// Only such an outcome is sent with outcome_size 0; next rebuilds it as passed with an empty
// reason and no failures.
bool plain_pass(const TestOutcome& outcome) {
  return outcome.verdict == Verdict::passed && outcome.reason.empty() && outcome.failures.empty();
}

}  // namespace

void ByteBuffer::append(std::string_view bytes) {
  if (bytes.empty()) {
    return;
  }
  std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
  size_ += bytes.size();
}

// Growth takes the largest of what is needed, double the capacity, and 256. Example: capacity 256,
// size 200, more 100 gives max(300, 512, 256) = 512.
char* ByteBuffer::room(std::size_t more) {
  if (capacity_ - size_ < more) {
    const std::size_t capacity = std::max({size_ + more, 2 * capacity_, std::size_t{256}});
    std::unique_ptr<char[]> grown(new char[capacity]);  // left unfilled
    if (size_ != 0) {
      std::memcpy(grown.get(), data_.get(), size_);
    }
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  return data_.get() + size_;
}

// A count past the end is clamped; dropping everything skips the move.
void ByteBuffer::drop_front(std::size_t count) {
  count = std::min(count, size_);
  if (count != size_) {
    std::memmove(data_.get(), data_.get() + count, size_ - count);
  }
  size_ -= count;
}

void append_started_record(ByteBuffer& bytes, std::uint32_t index) {
  RecordHeader header{};
  header.magic = k_magic;
  header.index = index;
  header.kind = k_started;
  bytes.append(header_bytes(header));
}

std::string started_record(std::uint32_t index) {
  ByteBuffer bytes;
  append_started_record(bytes, index);
  return std::string(bytes.view());
}

// The header goes out first with outcome_size 0 and is rewritten at `start` once the outcome's
// size is known. It is reached by offset because the append may have reallocated the bytes.
std::size_t begin_finished_record(ByteBuffer& bytes, std::uint32_t index,
                                  const Execution& execution) {
  const std::size_t start = bytes.size();
  RecordHeader header{};
  header.magic = k_magic;
  header.index = index;
  header.kind = k_finished;
  header.has_bench = execution.bench ? 1 : 0;
  header.nanoseconds = execution.nanoseconds;
  if (execution.bench) {
    header.bench_median = execution.bench->median_ps;
    header.bench_deviation = execution.bench->deviation_ps;
  }
  bytes.append(header_bytes(header));
  if (!plain_pass(execution.outcome)) {
    std::string outcome;
    encode_outcome(execution.outcome, outcome);
    bytes.append(outcome);
    header.outcome_size = outcome.size();
    std::memcpy(bytes.data() + start, &header, sizeof header);
  }
  return start;
}

// The output is all that follows the header and outcome. Example: start 0, a 56-byte header, a
// 20-byte outcome and 100 bytes in all give output_size 24.
void end_finished_record(ByteBuffer& bytes, std::size_t record_start) {
  RecordHeader header{};
  std::memcpy(&header, bytes.data() + record_start, sizeof header);
  header.output_size = bytes.size() - record_start - sizeof header - header.outcome_size;
  std::memcpy(bytes.data() + record_start, &header, sizeof header);
}

std::string finished_record(std::uint32_t index, const Execution& execution) {
  ByteBuffer bytes;
  const std::size_t start = begin_finished_record(bytes, index, execution);
  bytes.append(execution.output);
  end_finished_record(bytes, start);
  return std::string(bytes.view());
}

bool WorkerRecordReader::next(WorkerRecord& record) {
  if (broken_ || received_.size() - at_ < sizeof(RecordHeader)) {
    return false;
  }
  RecordHeader header{};
  std::memcpy(&header, received_.data() + at_, sizeof header);
  // A worker never sends more than k_kept_output_bytes of output (plus the note of what was
  // cut); the failures' texts are bounded by the recorder, the reason by keep_bounded.
  constexpr std::uint64_t k_most_output = 2 * k_kept_output_bytes;
  constexpr std::uint64_t k_most_outcome = 4 * k_kept_output_bytes;
  // The sizes are bounded before use, so their sum cannot overflow and the reader never waits for
  // an impossible amount.
  bool sound = header.magic == k_magic;
  if (header.kind == k_started) {
    sound = sound && header.outcome_size == 0 && header.output_size == 0;
  } else {
    sound = sound && header.kind == k_finished && header.outcome_size <= k_most_outcome &&
            header.output_size <= k_most_output;
  }
  // Broken for good: the buffered bytes are dropped and later calls return false at once.
  const auto stop = [this] {
    broken_ = true;
    received_.clear();
    at_ = 0;
    return false;
  };
  if (!sound) {
    return stop();
  }
  const std::size_t size = sizeof header + header.outcome_size + header.output_size;
  // Incomplete: nothing is consumed, and the next call reads the header again.
  if (received_.size() - at_ < size) {
    return false;
  }
  record.index = header.index;
  record.kind = WorkerRecord::Kind::started;
  if (header.kind == k_finished) {
    record.kind = WorkerRecord::Kind::finished;
    Execution& execution = record.execution;
    execution.nanoseconds = header.nanoseconds;
    execution.bench.reset();
    if (header.has_bench != 0) {
      execution.bench = BenchFigures{header.bench_median, header.bench_deviation};
    }
    const char* text = received_.data() + at_ + sizeof header;
    if (header.outcome_size == 0) {
      execution.outcome.verdict = Verdict::passed;
      execution.outcome.reason.clear();
      execution.outcome.failures.clear();
    } else if (!decode_outcome(std::string_view(text, header.outcome_size), execution.outcome)) {
      return stop();
    }
    execution.output.assign(text + header.outcome_size, header.output_size);
  }
  at_ += size;
  // The buffer is compacted only after more than 64 KiB and more than half of it were consumed,
  // which keeps the memmove cost proportional to the bytes read.
  if (at_ == received_.size()) {
    received_.clear();
    at_ = 0;
  } else if (at_ > (std::size_t{1} << 16) && at_ > received_.size() / 2) {
    received_.drop_front(at_);
    at_ = 0;
  }
  return true;
}

}  // namespace hwsuite
