// A test executable whose tests look, while they run, at the files a build system names for
// the run: the shard status file and the premature-exit marker must exist by then.

#include <hwsuite/hwsuite.h>
#include <unistd.h>

#include <cstdlib>

namespace {

void check_exists(const char* variable) {
  const char* path = std::getenv(variable);
  HW_ASSERT(path != nullptr);
  HW_ASSERT(::access(path, F_OK) == 0);
}

}  // namespace

HW_TEST(sees_the_premature_exit_file) { check_exists("TEST_PREMATURE_EXIT_FILE"); }

HW_TEST(sees_the_shard_status_file) { check_exists("TEST_SHARD_STATUS_FILE"); }
