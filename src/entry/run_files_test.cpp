#include "entry/run_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "support/temporary_directory.h"

namespace hwsuite {
namespace {

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(RunFiles, ReadsThePathsAnEmptyValueNamingNone) {
  const RunFiles files =
      RunFiles::from_environment(Environment{{"TEST_SHARD_STATUS_FILE", "/s"},
                                             {"XML_OUTPUT_FILE", ""},
                                             {"TEST_PREMATURE_EXIT_FILE", "/p"}});
  EXPECT_EQ(files.shard_status, "/s");
  EXPECT_EQ(files.xml_output, std::nullopt);
  EXPECT_EQ(files.premature_exit, "/p");
}

TEST(RunFiles, CreatesTheMarkersAtTheStartAndRemovesOneAtTheEnd) {
  TemporaryDirectory directory;
  RunFiles files;
  files.shard_status = directory / "status";
  files.premature_exit = directory / "premature";
  write_file(*files.shard_status, "left from before");
  ASSERT_TRUE(files.create_at_start());
  EXPECT_EQ(contents(*files.shard_status), "");
  EXPECT_TRUE(exists(*files.premature_exit));
  ASSERT_TRUE(files.remove_at_normal_end());
  EXPECT_TRUE(exists(*files.shard_status));
  EXPECT_FALSE(exists(*files.premature_exit));
  // A marker that is already gone is no error.
  EXPECT_TRUE(files.remove_at_normal_end());
  // Nothing named, nothing done.
  EXPECT_TRUE(RunFiles{}.create_at_start());
  EXPECT_TRUE(RunFiles{}.remove_at_normal_end());
}

TEST(RunFiles, ReportsAFolderThatIsMissing) {
  TemporaryDirectory directory;
  RunFiles files;
  files.premature_exit = directory / "missing/premature";
  const auto created = files.create_at_start();
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), IoError::from_errno(ENOENT));
  const auto written = write_whole_file(directory / "missing/report.xml", "<x/>");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), IoError::from_errno(ENOENT));
}

TEST(WriteWholeFile, ReplacesWhatTheFileHeld) {
  TemporaryDirectory directory;
  const std::string path = directory / "report.xml";
  write_file(path, "a longer document than the next");
  ASSERT_TRUE(write_whole_file(path, "<x/>\n"));
  EXPECT_EQ(contents(path), "<x/>\n");
}

}  // namespace
}  // namespace hwsuite
