#pragma once
// TemporaryDirectory: a fresh directory for a test, and write_file to fill it.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace hwsuite {

// A fresh directory, removed with everything in it at the end of the test.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hwsuite-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TemporaryDirectory() { std::filesystem::remove_all(path_); }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  // `relative` inside the directory.
  std::string operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Writes `bytes` at `path`, making the directories above it.
inline void write_file(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace hwsuite
