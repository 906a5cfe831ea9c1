#pragma once
// LogFile: the file named by "--logfile", created or truncated, closed when dropped.

#include <string>
#include <string_view>

#include "base/expected.h"
#include "base/io_error.h"

namespace hwsuite {

class LogFile {
 public:
  // Creates `path`, or truncates it to length 0, for writing, with read and write permission
  // for everyone before the file-creation mask.
  static Expected<LogFile, IoError> create(const std::string& path);

  // Writes all of `text`, repeating interrupted writes.
  Expected<void, IoError> write(std::string_view text);

  LogFile(LogFile&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = -1; }
  LogFile& operator=(LogFile&&) = delete;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile();

 private:
  explicit LogFile(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
};

}  // namespace hwsuite
