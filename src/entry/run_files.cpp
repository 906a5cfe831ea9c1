/*
 * Reads the build system's file paths from the environment and writes the marker files.
 * create_markers writes empty shard-status and premature-exit files, stopping at the first
 * failure; remove_marker deletes the premature-exit file. write_whole_file creates or truncates a
 * file and writes it all.
 */
#include "entry/run_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/system.h"

namespace hwsuite {

namespace {

std::optional<std::string> path_in(const Environment& environment, std::string_view name) {
  const auto value = read_variable(environment, name);
  // A variable that is set but empty counts as absent.
  if (!value || value->empty()) {
    return std::nullopt;
  }
  return std::string(*value);
}

}  // namespace

RunFiles RunFiles::from_environment(const Environment& environment) {
  RunFiles files;
  files.shard_status = path_in(environment, "TEST_SHARD_STATUS_FILE");
  files.xml_output = path_in(environment, "XML_OUTPUT_FILE");
  files.premature_exit = path_in(environment, "TEST_PREMATURE_EXIT_FILE");
  return files;
}

BuildSystemRun BuildSystemRun::from_environment(const Environment& environment) {
  return BuildSystemRun{read_shard_variables(environment), RunFiles::from_environment(environment)};
}

Expected<void, IoError> RunFiles::create_markers() const {
  for (const auto* path : {&shard_status, &premature_exit}) {
    if (*path) {
      if (auto created = write_whole_file(**path, {}); !created) {
        return created;
      }
    }
  }
  return {};
}

Expected<void, IoError> RunFiles::remove_marker() const {
  // A marker that is already gone counts as removed.
  if (::unlink(premature_exit->c_str()) != 0 && errno != ENOENT) {
    return unexpected(IoError::from_errno(errno));
  }
  return {};
}

Expected<void, IoError> write_whole_file(const std::string& path, std::string_view contents) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    return unexpected(IoError::from_errno(errno));
  }
  auto written = write_all(descriptor, contents);
  // A failed close is reported only when the write succeeded, and not when close failed with
  // EINTR; otherwise the write's own result is returned.
  if (::close(descriptor) != 0 && written && errno != EINTR) {
    return unexpected(IoError::from_errno(errno));
  }
  return written;
}

}  // namespace hwsuite
