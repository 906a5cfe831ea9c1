/*
 * Owns a descriptor for the "--logfile" file. create opens it write-only, creating or truncating
 * it, and turns a failed open's errno into an IoError; write passes the text to write_all; the
 * destructor closes the descriptor unless a move left -1.
 */
#include "entry/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/system.h"

namespace hwsuite {

Expected<LogFile, IoError> LogFile::create(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    const int code = errno;
    return unexpected(IoError::from_errno(code));
  }
  return LogFile(descriptor);
}

Expected<void, IoError> LogFile::write(std::string_view text) {
  return write_all(descriptor_, text);
}

LogFile::~LogFile() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
}

}  // namespace hwsuite
