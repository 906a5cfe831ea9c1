#include "terminal/standard_output.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace hwsuite {

Expected<void, IoError> StandardOutput::write_through(std::string_view& pending) {
  while (!pending.empty()) {
    const RawWriteResult result = raw_write_(pending);
    if (result.error == EINTR) {
      continue;
    }
    if (result.error != 0) {
      return unexpected(IoError::from_errno(result.error));
    }
    if (result.written == 0) {
      return unexpected(IoError::write_zero());
    }
    pending.remove_prefix(result.written);
  }
  return {};
}

Expected<void, IoError> StandardOutput::flush() {
  std::string_view pending = buffer_;
  auto written = write_through(pending);
  // Bytes handed to a write that failed are dropped, not kept for a later flush: once a
  // write has failed nothing more of it may reach the output.
  buffer_.clear();
  return written;
}

Expected<void, IoError> StandardOutput::write(std::string_view bytes) {
  // memrchr, unlike a byte-by-byte search, costs little for the long pieces without a line
  // feed that wait in the buffer.
  const void* found = bytes.empty() ? nullptr : memrchr(bytes.data(), '\n', bytes.size());
  const std::size_t last_line_feed =
      found == nullptr ? std::string_view::npos
                       : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
  if (last_line_feed != std::string_view::npos) {
    if (buffer_.empty() && last_line_feed + 1 == bytes.size()) {
      // Whole lines with nothing waiting: passed on as they are, in one request.
      return write_through(bytes);
    }
    const std::string_view lines = bytes.substr(0, last_line_feed + 1);
    bytes.remove_prefix(lines.size());
    if (buffer_.size() + lines.size() <= k_capacity) {
      // Whatever waited goes out with the completed lines, in one request.
      buffer_.append(lines);
      if (auto flushed = flush(); !flushed) {
        return flushed;
      }
    } else {
      if (auto flushed = flush(); !flushed) {
        return flushed;
      }
      std::string_view pending = lines;
      if (auto written = write_through(pending); !written) {
        return written;
      }
    }
  }
  if (bytes.empty()) {
    return {};
  }
  if (buffer_.size() + bytes.size() > k_capacity) {
    if (auto flushed = flush(); !flushed) {
      return flushed;
    }
  }
  if (bytes.size() >= k_capacity) {
    return write_through(bytes);
  }
  buffer_.append(bytes);
  return {};
}

StandardOutput& standard_output() {
  // Built in place and never destroyed: every way out of main flushes the stream, so taking it
  // apart at exit would only register a destructor and free a buffer as the process ends.
  alignas(StandardOutput) static unsigned char storage[sizeof(StandardOutput)];
  static StandardOutput* const stream = new (storage) StandardOutput(write_to_stdout);
  return *stream;
}

}  // namespace hwsuite
