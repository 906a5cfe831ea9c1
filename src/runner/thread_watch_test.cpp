/*
 * Checks that a ThreadWatch reports a thread by its system id once, at the first look after it
 * starts, and only while it still runs; a thread joined between looks is never reported.
 */
#include "runner/thread_watch.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "hwsuite/hwsuite.h"

namespace hwsuite {
namespace {

HW_SUITE(runner::thread_watch);

HW_TEST(sees_the_threads_started_since_its_last_look_that_still_run) {
  ThreadWatch watch;
  HW_CHECK_EQ(watch.new_threads(), std::vector<long>{});
  std::thread([] {}).join();
  HW_CHECK_EQ(watch.new_threads(), std::vector<long>{});  // started and ended between looks
  std::atomic<long> id{0};
  std::atomic<bool> done{false};
  std::thread running([&] {
    id = static_cast<long>(::syscall(SYS_gettid));
    while (!done) {
      std::this_thread::yield();
    }
  });
  // Waits until the thread has stored its id, so the expected value is known before the next look.
  while (id == 0) {
    std::this_thread::yield();
  }
  HW_CHECK_EQ(watch.new_threads(), std::vector<long>{id.load()});
  HW_CHECK_EQ(watch.new_threads(), std::vector<long>{});  // seen once
  done = true;
  running.join();
}

}  // namespace
}  // namespace hwsuite
