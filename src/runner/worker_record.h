#pragma once
// The records a worker sends the harness about each test it runs: one when the test starts,
// one with the test's execution when it ends. Written and read here only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runner/execution.h"

namespace hwsuite {

// The record that says the test at `index` is starting.
std::string started_record(std::uint32_t index);

// The record of the test at `index`, with what became of it.
std::string finished_record(std::uint32_t index, const Execution& execution);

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

  // The next complete record, or nothing until more bytes arrive. Once the bytes cannot be a
  // record (a test wrote over the connection), broken() is true and nothing more is read.
  std::optional<WorkerRecord> next();
  bool broken() const { return broken_; }

 private:
  std::string received_;
  std::size_t at_ = 0;
  bool broken_ = false;
};

}  // namespace hwsuite
