/*
 * Tests RunFiles and write_whole_file against real files in a temporary directory. It covers
 * reading the three paths from an environment, creating the markers at the start and removing only
 * the premature-exit marker at a normal end. It also covers ENOENT for a missing parent folder and
 * replacing a longer file's whole contents.
 */
#include "entry/run_files.h"

#include <hwsuite/hwsuite.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "support/io_error_printer.h"
#include "support/temporary_directory.h"

namespace hwsuite {
namespace {

HW_SUITE(entry::run_files);

// access with F_OK asks only whether the path exists, not whether it can be read or written.
bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string contents(const std::string& path) {
  // Binary mode keeps the bytes as written, so the comparisons below are exact.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

HW_TEST(reads_the_paths_an_empty_value_naming_none) {
  const RunFiles files =
      RunFiles::from_environment(Environment{{"TEST_SHARD_STATUS_FILE", "/s"},
                                             {"XML_OUTPUT_FILE", ""},
                                             {"TEST_PREMATURE_EXIT_FILE", "/p"}});
  HW_CHECK_EQ(files.shard_status, "/s");
  HW_CHECK_EQ(files.xml_output, std::nullopt);
  HW_CHECK_EQ(files.premature_exit, "/p");
}

HW_TEST(creates_the_markers_at_the_start_and_removes_one_at_the_end) {
  TemporaryDirectory directory;
  RunFiles files;
  files.shard_status = directory / "status";
  files.premature_exit = directory / "premature";
  // The status file already holds text, so the empty contents checked below show that
  // create_at_start truncates it.
  write_file(*files.shard_status, "left from before");
  HW_ASSERT(files.create_at_start());
  HW_CHECK_EQ(contents(*files.shard_status), "");
  HW_CHECK(exists(*files.premature_exit));
  HW_ASSERT(files.remove_at_normal_end());
  // The status file outlives a normal end; only the premature-exit marker is removed.
  HW_CHECK(exists(*files.shard_status));
  HW_CHECK(!exists(*files.premature_exit));
  // A marker that is already gone is no error.
  HW_CHECK(files.remove_at_normal_end());
  // Nothing named, nothing done.
  HW_CHECK(RunFiles{}.create_at_start());
  HW_CHECK(RunFiles{}.remove_at_normal_end());
}

HW_TEST(reports_a_folder_that_is_missing) {
  TemporaryDirectory directory;
  RunFiles files;
  // The folder `missing` is never made, so both the marker and the document fail with ENOENT.
  files.premature_exit = directory / "missing/premature";
  const auto created = files.create_at_start();
  HW_ASSERT(!created);
  HW_CHECK_EQ(created.error(), IoError::from_errno(ENOENT));
  const auto written = write_whole_file(directory / "missing/report.xml", "<x/>");
  HW_ASSERT(!written);
  HW_CHECK_EQ(written.error(), IoError::from_errno(ENOENT));
}

HW_TEST(write_whole_file_replaces_what_the_file_held) {
  TemporaryDirectory directory;
  const std::string path = directory / "report.xml";
  // The old contents are longer than the new, so a write that did not truncate would leave a tail.
  write_file(path, "a longer document than the next");
  HW_ASSERT(write_whole_file(path, "<x/>\n"));
  HW_CHECK_EQ(contents(path), "<x/>\n");
}

}  // namespace
}  // namespace hwsuite
