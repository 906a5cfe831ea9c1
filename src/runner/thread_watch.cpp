#include "runner/thread_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/single_threaded.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace hwsuite {

namespace {

constexpr int k_confirming_waits = 5;
constexpr long k_confirming_wait_nanoseconds = 1'000'000;

}  // namespace

ThreadWatch::ThreadWatch()
    : directory_(::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  list(known_);
}

ThreadWatch::~ThreadWatch() {
  if (directory_ >= 0) {
    ::close(directory_);
  }
}

void ThreadWatch::list(std::vector<long>& ids) {
  ids.clear();
  if (directory_ < 0 || ::lseek(directory_, 0, SEEK_SET) != 0) {
    return;
  }
  alignas(8) char buffer[4096];
  for (;;) {
    const long size = ::syscall(SYS_getdents64, directory_, buffer, sizeof buffer);
    if (size <= 0) {
      break;
    }
    for (long at = 0; at < size;) {
      // The layout of struct linux_dirent64: inode, offset, record length, type, name.
      unsigned short length = 0;
      std::memcpy(&length, buffer + at + 16, sizeof length);
      const char* name = buffer + at + 19;
      long id = 0;
      bool number = *name != '\0';
      for (const char* c = name; *c != '\0'; ++c) {
        number = number && *c >= '0' && *c <= '9';
        id = id * 10 + (*c - '0');
      }
      if (number) {
        ids.push_back(id);
      }
      at += length;
    }
  }
  std::sort(ids.begin(), ids.end());
}

std::vector<long> ThreadWatch::new_threads() {
  // The C library notes the first thread a process starts, and never forgets it: until then
  // there is nothing to look for, and a look (a read of the system's list) costs nothing.
  if (__libc_single_threaded != 0) {
    return {};
  }
  list(now_);
  std::vector<long> started;
  std::set_difference(now_.begin(), now_.end(), known_.begin(), known_.end(),
                      std::back_inserter(started));
  // A thread that the test joined can still be listed for a moment: the C library's join
  // returns once the thread has let go of its stack, a little before the system drops it. A
  // thread still listed after a few short waits was left running.
  for (int wait = 0; wait < k_confirming_waits && !started.empty(); ++wait) {
    const timespec pause{0, k_confirming_wait_nanoseconds};
    ::nanosleep(&pause, nullptr);
    list(now_);
    std::vector<long> still;
    std::set_intersection(started.begin(), started.end(), now_.begin(), now_.end(),
                          std::back_inserter(still));
    started.swap(still);
  }
  known_.swap(now_);
  return started;
}

}  // namespace hwsuite
