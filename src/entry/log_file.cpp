#include "entry/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor_, text.data(), text.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0) {
      return unexpected(IoError::from_errno(errno));
    }
    if (written == 0) {
      return unexpected(IoError::write_zero());
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

LogFile::~LogFile() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
}

}  // namespace hwsuite
