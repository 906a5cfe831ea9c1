#include "runner/thread_watch.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace hwsuite {
namespace {

TEST(ThreadWatch, SeesTheThreadsStartedSinceItsLastLookThatStillRun) {
  ThreadWatch watch;
  EXPECT_EQ(watch.new_threads(), std::vector<long>{});
  std::thread([] {}).join();
  EXPECT_EQ(watch.new_threads(), std::vector<long>{});  // started and ended between looks
  std::atomic<long> id{0};
  std::atomic<bool> done{false};
  std::thread running([&] {
    id = static_cast<long>(::syscall(SYS_gettid));
    while (!done) {
      std::this_thread::yield();
    }
  });
  while (id == 0) {
    std::this_thread::yield();
  }
  EXPECT_EQ(watch.new_threads(), std::vector<long>{id.load()});
  EXPECT_EQ(watch.new_threads(), std::vector<long>{});  // seen once
  done = true;
  running.join();
}

}  // namespace
}  // namespace hwsuite
