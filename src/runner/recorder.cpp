#include "runner/recorder.h"

#include <pthread.h>

#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

#include "base/decimal.h"
#include "base/system.h"
#include "hwsuite/hwsuite.h"

namespace hwsuite {

namespace {

// A plain mutex: std::mutex would link the standard library's error categories, whose static
// initialiser runs at every start-up.
class Lock {
 public:
  explicit Lock(pthread_mutex_t& mutex) : mutex_(&mutex) { ::pthread_mutex_lock(mutex_); }
  ~Lock() { unlock(); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  void unlock() {
    if (mutex_ != nullptr) {
      ::pthread_mutex_unlock(mutex_);
      mutex_ = nullptr;
    }
  }

 private:
  pthread_mutex_t* mutex_;
};

struct Recording {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  bool active = false;
  pthread_t test_thread{};
  std::vector<FailureRecord> failures;
  std::size_t kept_bytes = 0;
  std::size_t dropped = 0;
  std::optional<std::string> skip_reason;
};

// Set by ChecksGoOn on the thread that runs the test, the only one that reads it.
thread_local bool checks_go_on = false;

// Set by DivertedFailures: where this thread's failures go instead of the test's.
thread_local std::vector<FailureRecord>* diverted_failures = nullptr;

// Made on first use: nothing runs at start-up.
Recording& recording() {
  static Recording state;
  return state;
}

// True when the calling thread is not the one running the test.
bool on_another_thread(Recording& state) {
  Lock lock(state.mutex);
  return state.active && pthread_equal(pthread_self(), state.test_thread) == 0;
}

void cut(std::string& text, std::size_t limit) {
  if (text.size() > limit) {
    const std::size_t dropped = text.size() - limit;
    text.resize(limit);
    text += "\n[" + decimal(dropped) + " more bytes not shown]";
  }
}

}  // namespace

void begin_recording() {
  Recording& state = recording();
  Lock lock(state.mutex);
  state.active = true;
  state.test_thread = pthread_self();
  state.failures.clear();
  state.kept_bytes = 0;
  state.dropped = 0;
  state.skip_reason.reset();
}

TestOutcome end_recording() {
  Recording& state = recording();
  Lock lock(state.mutex);
  state.active = false;
  TestOutcome outcome;
  outcome.failures = std::move(state.failures);
  state.failures.clear();
  if (state.dropped != 0) {
    FailureRecord note;
    note.origin = FailureOrigin::message;
    note.message = "[" + decimal(state.dropped) + " more failures not shown]";
    outcome.failures.push_back(std::move(note));
  }
  if (!outcome.failures.empty()) {
    outcome.verdict = Verdict::failed;
  } else if (state.skip_reason) {
    outcome.verdict = Verdict::skipped;
    outcome.reason = std::move(*state.skip_reason);
  }
  state.skip_reason.reset();
  return outcome;
}

bool record_failure(FailureRecord failure) {
  const bool fatal = failure.fatal;
  if (diverted_failures != nullptr) {
    cut(failure.message, k_kept_failure_bytes);
    diverted_failures->push_back(std::move(failure));
    return fatal;
  }
  Recording& state = recording();
  Lock lock(state.mutex);
  if (!state.active) {
    lock.unlock();
    write_to_stderr("hwsuite: a check failed outside a test:\n" + failure_text(failure) + "\n");
    std::abort();
  }
  if (state.kept_bytes >= k_kept_failure_bytes) {
    ++state.dropped;
    return fatal;
  }
  cut(failure.message, k_kept_failure_bytes - state.kept_bytes);
  state.kept_bytes += failure.message.size() + failure.file.size();
  state.failures.push_back(std::move(failure));
  return fatal;
}

void record_skip(std::string reason) {
  Recording& state = recording();
  Lock lock(state.mutex);
  if (state.active && !state.skip_reason) {
    cut(reason, k_kept_failure_bytes);
    state.skip_reason = std::move(reason);
  }
}

void record_current_exception() {
  FailureRecord failure;
  try {
    throw;
  } catch (const TestStop&) {
    return;
  } catch (const std::exception& exception) {
    failure.origin = FailureOrigin::exception;
    failure.message = exception.what();
  } catch (...) {
    failure.origin = FailureOrigin::foreign_exception;
  }
  static_cast<void>(record_failure(std::move(failure)));
}

DivertedFailures::DivertedFailures(std::vector<FailureRecord>& failures)
    : before_(diverted_failures) {
  diverted_failures = &failures;
}

DivertedFailures::~DivertedFailures() { diverted_failures = before_; }

ChecksGoOn::ChecksGoOn() : before_(checks_go_on) { checks_go_on = true; }

ChecksGoOn::~ChecksGoOn() { checks_go_on = before_; }

namespace detail {

void stop_test() {
  if (diverted_failures != nullptr && std::uncaught_exceptions() == 0) {
    throw TestStop();  // ends the statement of HW_CHECK_FAILS, on whichever thread
  }
  if (on_another_thread(recording())) {
    // A thread the test started: it ends here; the test goes on and fails at its end.
    ::pthread_exit(nullptr);
  }
  if (std::uncaught_exceptions() > 0) {
    return;  // a throw now would end the process; the failure is recorded
  }
  if (checks_go_on) {
    return;  // a tear-down goes on; the failure is recorded
  }
  throw TestStop();
}

void skip_test(const char* file, int line, const char* reason) {
  static_cast<void>(file);
  static_cast<void>(line);
  record_skip(reason != nullptr ? reason : "");
  if (on_another_thread(recording())) {
    ::pthread_exit(nullptr);
  }
  throw TestStop();
}

}  // namespace detail
}  // namespace hwsuite
