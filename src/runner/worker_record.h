#pragma once
// The records a worker sends the harness about each test it runs: one when the test starts,
// one with the test's execution when it ends. Written and read here only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runner/execution.h"

namespace hwsuite {

// Bytes kept from one use to the next: it grows as needed and never shrinks, and room made at
// its end is not filled in, so that a large piece read into it costs the read alone.
class ByteBuffer {
 public:
  std::size_t size() const { return size_; }
  char* data() { return data_.get(); }
  std::string_view view() const { return std::string_view(data_.get(), size_); }

  void clear() { size_ = 0; }
  void append(std::string_view bytes);
  // Room for `more` bytes past the end, which a commit of what was written there adds.
  char* room(std::size_t more);
  void commit(std::size_t written) { size_ += written; }
  // Drops the bytes from `size` on.
  void cut(std::size_t size) { size_ = size < size_ ? size : size_; }
  // Drops the first `count` bytes.
  void drop_front(std::size_t count);

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The record that says the test at `index` is starting.
std::string started_record(std::uint32_t index);
void append_started_record(ByteBuffer& bytes, std::uint32_t index);

// The record of the test at `index`, with what became of it.
std::string finished_record(std::uint32_t index, const Execution& execution);

// The record of the test at `index`, written at the end of `bytes` in two steps: the record
// without the test's output, then (after the output is appended right behind it) its size.
// A passed test's outcome takes no bytes.
std::size_t begin_finished_record(ByteBuffer& bytes, std::uint32_t index,
                                  const Execution& execution);
void end_finished_record(ByteBuffer& bytes, std::size_t record_start);

struct WorkerRecord {
  enum class Kind : std::uint8_t { started, finished };
  Kind kind = Kind::started;
  std::uint32_t index = 0;
  Execution execution;  // for a finished record
};

// Reads records out of the bytes a worker sent, in pieces as they arrive.
class WorkerRecordReader {
 public:
  void append(std::string_view bytes) { received_.append(bytes); }
  // Room for `more` bytes to be read in place, and keeping `written` of them.
  char* room(std::size_t more) { return received_.room(more); }
  void commit(std::size_t written) { received_.commit(written); }

  // Reads the next complete record into `record` (all of it rewritten); false until more
  // bytes arrive. Once the bytes cannot be a record (a test wrote over the connection),
  // broken() is true and nothing more is read.
  bool next(WorkerRecord& record);
  bool broken() const { return broken_; }

 private:
  ByteBuffer received_;
  std::size_t at_ = 0;
  bool broken_ = false;
};

}  // namespace hwsuite
