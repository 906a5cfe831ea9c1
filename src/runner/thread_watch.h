#pragma once
// The threads of this process, looked at between tests: which ones a test left running.

#include <vector>

namespace hwsuite {

// Knows the threads of the process as of its last look (the first at construction).
class ThreadWatch {
 public:
  ThreadWatch();
  ~ThreadWatch();
  ThreadWatch(const ThreadWatch&) = delete;
  ThreadWatch& operator=(const ThreadWatch&) = delete;

  // The system ids of the threads that have started since the last look and still run. Empty
  // when the system will not say.
  std::vector<long> new_threads();

 private:
  // The ids of the threads running now, sorted, into `ids`.
  void list(std::vector<long>& ids);

  int directory_;  // /proc/self/task, kept open: a look is a seek and a read
  std::vector<long> known_;
  std::vector<long> now_;
};

}  // namespace hwsuite
