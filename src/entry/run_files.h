#pragma once
// The files that a build system running the suite names in the environment of a run: the
// shard status file, the JUnit document, and the premature-exit marker.

#include <optional>
#include <string>
#include <string_view>

#include "base/environment.h"
#include "base/expected.h"
#include "base/io_error.h"
#include "cli/environment_settings.h"

namespace hwsuite {

struct RunFiles {
  // TEST_SHARD_STATUS_FILE: created before the first test, to say that the run honours the
  // shard variables.
  std::optional<std::string> shard_status;
  // XML_OUTPUT_FILE: receives the run's JUnit document.
  std::optional<std::string> xml_output;
  // TEST_PREMATURE_EXIT_FILE: created before the first test and removed just before a normal
  // end, so that its presence tells of a run cut short.
  std::optional<std::string> premature_exit;

  // The paths named in `environment`; an empty value names no file.
  static RunFiles from_environment(const Environment& environment);

  // Creates the status file and the premature-exit marker, when named.
  Expected<void, IoError> create_at_start() const {
    return shard_status || premature_exit ? create_markers() : Expected<void, IoError>();
  }
  // Removes the premature-exit marker, when named (a marker already gone is no error).
  Expected<void, IoError> remove_at_normal_end() const {
    return premature_exit ? remove_marker() : Expected<void, IoError>();
  }

 private:
  Expected<void, IoError> create_markers() const;
  Expected<void, IoError> remove_marker() const;
};

// What a build system asks of a run: this machine's shard of the suite, and the files.
struct BuildSystemRun {
  std::optional<Shard> shard;
  RunFiles files;

  // Reads the variables. Throws FatalError for a malformed shard variable.
  static BuildSystemRun from_environment(const Environment& environment);
};

// Creates `path`, or truncates it, and writes all of `contents` to it.
Expected<void, IoError> write_whole_file(const std::string& path, std::string_view contents);

}  // namespace hwsuite
