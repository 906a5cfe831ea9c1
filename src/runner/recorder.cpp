#include "runner/recorder.h"

#include <cxxabi.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "base/decimal.h"
#include "base/system.h"
#include "hwsuite/hwsuite.h"
#include "runner/section_tracker.h"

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

// A thread that a test left running when it ended.
struct LeftThread {
  long id;
  std::string test;
};

struct Recording {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  bool active = false;
  bool started_once = false;  // a test has been recorded in this process
  pthread_t test_thread{};
  std::string test_name;
  std::string test_file;
  std::uint32_t test_line = 0;
  std::vector<FailureRecord> failures;
  std::size_t kept_bytes = 0;
  std::size_t dropped = 0;
  std::size_t fatal = 0;
  // The fatal failure that ended the test, when it came after the kept failures were full.
  std::optional<FailureRecord> last_fatal;
  std::optional<std::string> skip_reason;
  std::vector<LeftThread> left_threads;
  // Failures recorded between tests by threads that tests left running, for the next test.
  std::vector<FailureRecord> between_tests;
  // The sections of the test, and what its paths did so far: a path skipped, one passed.
  SectionTracker sections;
  std::size_t failures_before_path = 0;
  bool path_skipped = false;
  bool a_path_passed = false;
  // The sections an exception left, for its failure, recorded once it is caught.
  std::string unwound_path;
};

// Set by ChecksGoOn on the thread that runs the test, the only one that reads it.
thread_local bool checks_go_on = false;

// Whether the test that runs now has met a section: set and read by its thread only, so that
// a test without sections looks for another path without the recording's lock.
bool sections_met = false;

// Set by DivertedFailures: where this thread's failures go instead of the test's.
thread_local std::vector<FailureRecord>* diverted_failures = nullptr;

// Made on first use: nothing runs at start-up.
Recording& recording() {
  static Recording state;
  return state;
}

// True when the calling thread is not the one that runs the tests (while a test runs, or
// between tests once one has run).
bool on_another_thread(Recording& state) {
  Lock lock(state.mutex);
  return state.started_once && pthread_equal(pthread_self(), state.test_thread) == 0;
}

long this_thread_id() { return ::syscall(SYS_gettid); }

// The test that left the calling thread running, if one did (state locked).
const std::string* test_that_left_this_thread(const Recording& state) {
  const long id = this_thread_id();
  for (const LeftThread& thread : state.left_threads) {
    if (thread.id == id) {
      return &thread.test;
    }
  }
  return nullptr;
}

// The type of the exception being handled, demangled when it can be.
std::string current_exception_type() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) {
    return "an unknown type";
  }
  int status = 0;
  char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  std::string text = status == 0 && name != nullptr ? name : type->name();
  std::free(name);
  return text;
}

void cut(std::string& text, std::size_t limit) {
  if (text.size() > limit) {
    const std::size_t dropped = text.size() - limit;
    text.resize(limit);
    text += "\n[" + decimal(dropped) + " more bytes not shown]";
  }
}

}  // namespace

void begin_recording(std::string_view name, std::string_view file, std::uint32_t line) {
  Recording& state = recording();
  Lock lock(state.mutex);
  // A test that stopped inside a tear-down left its ChecksGoOn without ending it.
  checks_go_on = false;
  state.active = true;
  state.started_once = true;
  state.test_thread = pthread_self();
  state.test_name = name;
  state.test_file = file;
  state.test_line = line;
  state.failures.clear();
  state.kept_bytes = 0;
  state.dropped = 0;
  state.fatal = 0;
  state.last_fatal.reset();
  state.skip_reason.reset();
  if (sections_met) {
    sections_met = false;
    state.sections.begin_test();
  }
  state.failures_before_path = 0;
  state.path_skipped = false;
  state.a_path_passed = false;
  state.unwound_path.clear();
  std::vector<FailureRecord> between = std::move(state.between_tests);
  state.between_tests.clear();
  lock.unlock();
  for (FailureRecord& failure : between) {
    static_cast<void>(record_failure(std::move(failure)));
  }
}

bool another_path() {
  if (!sections_met) {
    return false;
  }
  Recording& state = recording();
  Lock lock(state.mutex);
  const std::size_t failures = state.failures.size() + state.dropped;
  if (!state.path_skipped && failures == state.failures_before_path &&
      state.sections.entered_one()) {
    state.a_path_passed = true;
  }
  if (!state.sections.end_run()) {
    return false;
  }
  state.sections.begin_run();
  state.failures_before_path = failures;
  state.path_skipped = false;
  state.unwound_path.clear();
  return true;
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
  if (state.last_fatal) {
    outcome.failures.push_back(std::move(*state.last_fatal));
    state.last_fatal.reset();
  }
  if (!outcome.failures.empty()) {
    outcome.verdict = Verdict::failed;
  } else if (state.skip_reason && !state.a_path_passed) {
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
  const bool test_thread = pthread_equal(pthread_self(), state.test_thread) != 0;
  if (!test_thread && state.started_once) {
    // A thread that outlived the test that started it is not the running test's.
    if (const std::string* owner = test_that_left_this_thread(state);
        owner != nullptr && (!state.active || *owner != state.test_name)) {
      failure.message += "\n  on a thread that test " + *owner + " left running";
      if (!state.active) {
        state.between_tests.push_back(std::move(failure));
        return fatal;
      }
    }
  }
  if (!state.active) {
    lock.unlock();
    write_to_stderr("hwsuite: a check failed outside a test:\n" + failure_text(failure) + "\n");
    std::abort();
  }
  if (fatal) {
    ++state.fatal;
  }
  if (state.kept_bytes >= k_kept_failure_bytes) {
    // The fatal failure that ends the test is the one a reader needs: it is kept, last.
    if (fatal && test_thread && !state.last_fatal) {
      cut(failure.message, k_kept_failure_bytes);
      state.last_fatal = std::move(failure);
    } else {
      ++state.dropped;
    }
    return fatal;
  }
  if (failure.section.empty()) {
    failure.section = state.sections.path();
  }
  cut(failure.message, k_kept_failure_bytes - state.kept_bytes);
  state.kept_bytes += failure.message.size() + failure.file.size() + failure.section.size();
  state.failures.push_back(std::move(failure));
  return fatal;
}

std::size_t fatal_failures_recorded() {
  Recording& state = recording();
  Lock lock(state.mutex);
  return state.fatal;
}

void record_skip(std::string reason) {
  Recording& state = recording();
  Lock lock(state.mutex);
  if (!state.active) {
    return;
  }
  state.path_skipped = true;
  if (!state.skip_reason) {
    cut(reason, k_kept_failure_bytes);
    state.skip_reason = std::move(reason);
  }
}

ThrownException describe_thrown_exception() {
  ThrownException thrown;
  try {
    throw;
  } catch (const TestStop&) {
    throw;
  } catch (const std::exception& exception) {
    thrown.type = current_exception_type();
    const char* what = exception.what();
    if (what == nullptr) {
      thrown.origin = FailureOrigin::exception_without_what;
    } else {
      thrown.origin = FailureOrigin::exception;
      thrown.text = what;
      thrown.has_text = true;
    }
  } catch (const std::string& text) {
    thrown.type = "std::string";
    thrown.text = text;
    thrown.has_text = true;
  } catch (const std::string_view& text) {
    thrown.type = "std::string_view";
    thrown.text = text;
    thrown.has_text = true;
  } catch (const char* text) {
    thrown.type = current_exception_type() == "char*" ? "char*" : "const char*";
    if (text != nullptr) {
      thrown.text = text;
      thrown.has_text = true;
    }
  } catch (...) {
    thrown.type = current_exception_type();
  }
  return thrown;
}

void record_current_exception() {
  // The harness's own stop (a fatal check, HW_FAIL, HW_SKIP) has recorded what it had to:
  // told by its type, without throwing it again (each throw is a search of the unwinder's
  // tables, most of what a failed check costs).
  if (const std::type_info* type = abi::__cxa_current_exception_type();
      type != nullptr && *type == typeid(TestStop)) {
    return;
  }
  FailureRecord failure;
  try {
    ThrownException thrown = describe_thrown_exception();
    failure.origin = thrown.origin;
    failure.thrown_type = std::move(thrown.type);
    failure.message = std::move(thrown.text);
  } catch (const TestStop&) {
    return;
  }
  {
    Recording& state = recording();
    Lock lock(state.mutex);
    failure.file = state.test_file;
    failure.line = state.test_line;
  }
  {
    Recording& state = recording();
    Lock lock(state.mutex);
    failure.section = std::move(state.unwound_path);
    state.unwound_path.clear();
  }
  static_cast<void>(record_failure(std::move(failure)));
}

void note_left_threads(std::span<const long> threads, std::string_view name) {
  Recording& state = recording();
  Lock lock(state.mutex);
  for (const long id : threads) {
    // A thread id may be taken again by a new thread once its thread has ended.
    std::erase_if(state.left_threads, [id](const LeftThread& thread) { return thread.id == id; });
    state.left_threads.push_back(LeftThread{id, std::string(name)});
  }
}

DivertedFailures::DivertedFailures(std::vector<FailureRecord>& failures)
    : before_(diverted_failures) {
  diverted_failures = &failures;
}

DivertedFailures::~DivertedFailures() { diverted_failures = before_; }

ChecksGoOn::ChecksGoOn() : before_(checks_go_on) { checks_go_on = true; }

ChecksGoOn::~ChecksGoOn() { checks_go_on = before_; }

namespace detail {

int enter_section(const char* file, int line, const char* name) {
  Recording& state = recording();
  Lock lock(state.mutex);
  if (!state.active || pthread_equal(pthread_self(), state.test_thread) == 0) {
    return 2;  // outside a test, or on a thread it started: run it, untracked
  }
  state.unwound_path.clear();
  sections_met = true;
  return state.sections.enter(file, line, name) ? 1 : 0;
}

void leave_section() {
  Recording& state = recording();
  Lock lock(state.mutex);
  const bool early = std::uncaught_exceptions() > 0;
  if (early && state.unwound_path.empty()) {
    state.unwound_path = state.sections.path();  // the innermost section the exception left
  }
  state.sections.leave(early);
}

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
