#pragma once
// StandardOutput: the process-wide standard-output stream over file descriptor 1,
// line-buffered with a buffer of 1024 bytes.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/expected.h"
#include "base/io_error.h"
#include "base/system.h"

namespace hwsuite {

class StandardOutput {
 public:
  static constexpr std::size_t k_capacity = 1024;

  explicit StandardOutput(RawWrite raw_write) : raw_write_(std::move(raw_write)) {
    buffer_.reserve(k_capacity);  // one allocation, not one per doubling
  }

  // Writes all of `bytes`. Everything up to the last line feed of `bytes` (and whatever
  // waited before it) reaches the operating system before this returns; what follows the
  // last line feed waits in the buffer while it fits. An interrupted write is repeated; a
  // write that accepts no bytes is IoError::write_zero(); any other error is returned as is,
  // and the bytes accepted before it stay written. After an error nothing of `bytes` (nor of
  // what waited in the buffer) is written later.
  Expected<void, IoError> write(std::string_view bytes);

  // Hands everything buffered to the operating system. The buffer is empty afterwards, after
  // an error too: what was not accepted is dropped.
  Expected<void, IoError> flush();

  // The bytes waiting in the buffer.
  std::string_view buffered() const { return buffer_; }

 private:
  // Hands `pending` to the raw write until all of it is accepted, repeating interrupted
  // writes; after an error `pending` holds what was not accepted.
  Expected<void, IoError> write_through(std::string_view& pending);

  RawWrite raw_write_;
  std::string buffer_;
};

// The one stream of the process, created on first use.
StandardOutput& standard_output();

}  // namespace hwsuite
