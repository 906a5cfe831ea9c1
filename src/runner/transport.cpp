#include "runner/transport.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/decimal.h"
#include "base/system.h"
#include "runner/child_process.h"
#include "runner/fixture.h"
#include "runner/standard_streams.h"
#include "runner/worker_output.h"

namespace hwsuite {

namespace {

// Counts the forks this process descends from since the handler was installed: a fork
// handler adds one in each new child, so a loop that noted the count sees it change only in
// a process forked after it started, with no system call per test.
volatile std::uint64_t fork_generation = 0;

void watch_for_forks() {
  static bool watching = false;
  if (!watching) {
    watching = true;
    ::pthread_atfork(nullptr, nullptr, [] { fork_generation = fork_generation + 1; });
  }
}

// The worker could not send a record: it says so where the harness looks, and ends.
[[noreturn]] void lose_connection(volatile std::uint32_t* connection_lost) {
  if (connection_lost != nullptr) {
    *connection_lost = 1;
  }
  ::_exit(k_connection_closed_status);
}

// The fixtures' TearDownTestSuite() as a worker ends: false when one failed, its failures
// written where the harness shows what a worker wrote as it ended.
bool end_test_suites() {
  const std::optional<TestOutcome> failed = tear_down_test_suites();
  if (!failed) {
    return true;
  }
  write_to_stderr(failure_message(*failed) + "\n");
  return false;
}

// Points standard output and standard error at the capture, emptied, for the next test: a
// test may have moved or closed them, and every test starts captured.
void capture_next_test(CaptureFile* capture) {
  if (capture != nullptr) {
    capture->capture_next_test();
    renew_worker_error_stream();
  }
}

// The worker's side: reads test indices from `commands` until it ends, runs each test and
// sends its records on `results`. A test's finished record goes out with the next test's
// started record, in one write, while the worker holds another test. Never returns.
[[noreturn]] void serve(const RunTest& run_test, int commands, int results, CaptureFile* capture,
                        bool passed_output, volatile std::uint32_t* connection_lost) {
  const ForkWatch watch;
  std::vector<std::uint32_t> indices(64);
  ByteBuffer records;
  for (;;) {
    const ssize_t got = ::read(commands, indices.data(), indices.size() * sizeof(std::uint32_t));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0 || got % static_cast<ssize_t>(sizeof(std::uint32_t)) != 0) {
      // The tests are done: the worker ends through the exit path, so that what the program
      // registered to run at exit (coverage counts, a leak check, a user's atexit) runs once
      // per worker; what it writes goes to the capture, for the harness to show.
      capture_next_test(capture);
      std::exit(end_test_suites() ? 0 : 1);
    }
    const std::size_t count = static_cast<std::size_t>(got) / sizeof(std::uint32_t);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t index = indices[i];
      capture_next_test(capture);
      append_started_record(records, index);
      if (!write_all(results, records.view())) {
        lose_connection(connection_lost);
      }
      records.clear();
      Execution execution = run_test(index);
      std::fflush(nullptr);
      flush_standard_streams();
      if (watch.in_a_forked_process()) {
        ::_exit(0);  // a process the test forked and let return: it is not the worker
      }
      const std::size_t record = begin_finished_record(records, index, execution);
      if (capture != nullptr) {
        const std::uint64_t size = capture->look_after_test();
        if (size != 0 && (passed_output || is_failure(execution.outcome.verdict))) {
          capture->append_contents(records, size);
        }
      }
      end_finished_record(records, record);
      if (i + 1 == count) {
        if (!write_all(results, records.view())) {
          lose_connection(connection_lost);  // the test closed or replaced it
        }
        records.clear();
      }
    }
  }
}

}  // namespace

CaptureFile::CaptureFile() : descriptor_(::memfd_create("hwsuite-capture", MFD_CLOEXEC)) {
  // Appending: every write lands at the end, whatever offset a process that shares the file
  // left behind.
  struct stat status {};
  if (descriptor_ >= 0 && ::fstat(descriptor_, &status) == 0) {
    static_cast<void>(::fcntl(descriptor_, F_SETFL, O_APPEND));
    device_ = status.st_dev;
    inode_ = status.st_ino;
  }
}

CaptureFile::~CaptureFile() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
}

void CaptureFile::capture_next_test() {
  if (!output_in_place_) {
    ::dup2(descriptor_, STDOUT_FILENO);
  }
  if (!error_in_place_) {
    ::dup2(descriptor_, STDERR_FILENO);
  }
  output_in_place_ = false;
  error_in_place_ = false;
  if (holds_output_) {
    if (end_ >= k_rewind_bytes) {
      static_cast<void>(::ftruncate(descriptor_, 0));
      // Writes without O_APPEND (a test may drop it from the descriptors it shares with this
      // one) land at the offset: the start. With nothing written the offset stays there, as
      // it stays at the end after appending writes.
      static_cast<void>(::lseek(descriptor_, 0, SEEK_SET));
      *start_ = 0;
    } else {
      *start_ = end_;
    }
    holds_output_ = false;
  }
}

void CaptureFile::note_end(std::uint64_t end) {
  if (end < *start_) {
    *start_ = 0;  // the test emptied the file itself: what is left is its own
  }
  end_ = end;
  holds_output_ = end != *start_;
}

bool CaptureFile::is_this_file(int descriptor, struct stat& status) const {
  return ::fstat(descriptor, &status) == 0 && status.st_ino == inode_ && status.st_dev == device_;
}

std::uint64_t CaptureFile::look_after_test() {
  struct stat status;  // filled by each look that finds the file, read only then
  output_in_place_ = is_this_file(STDOUT_FILENO, status);
  if (output_in_place_) {
    note_end(static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0)));
  }
  const std::uint64_t full_size = output_in_place_ ? end_ - start() : size();
  error_in_place_ = is_this_file(STDERR_FILENO, status);
  return full_size;
}

void CaptureFile::append(std::string_view bytes) {
  if (!bytes.empty()) {
    static_cast<void>(write_all(descriptor_, bytes));
  }
}

std::uint64_t CaptureFile::size() {
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) {
    return 0;
  }
  note_end(static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0)));
  return end_ - start();
}

void CaptureFile::append_contents(ByteBuffer& bytes, std::uint64_t size) {
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, k_kept_output_bytes));
  char* const room = bytes.room(wanted);
  std::size_t have = 0;
  while (have < wanted) {
    const ssize_t got =
        ::pread(descriptor_, room + have, wanted - have, static_cast<off_t>(start() + have));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    have += static_cast<std::size_t>(got);
  }
  bytes.commit(have);
  if (size > k_kept_output_bytes) {
    bytes.append(cut_note(size));
  }
}

std::string CaptureFile::contents() { return contents_of(size()); }

std::string CaptureFile::contents_of(std::uint64_t full_size) {
  if (full_size == 0) {
    return {};
  }
  ByteBuffer bytes;
  append_contents(bytes, full_size);
  return std::string(bytes.view());
}

void keep_the_heap() {
#ifdef M_TRIM_THRESHOLD
  static_cast<void>(::mallopt(M_TRIM_THRESHOLD, 256 << 20));
  static_cast<void>(::mallopt(M_MMAP_THRESHOLD, 32 << 20));
#endif
}

InProcessCapture::InProcessCapture(Afterwards afterwards)
    : previous_(harness_descriptors()), afterwards_(afterwards) {
  if (!capture_.valid()) {
    error_ = errno;
    return;
  }
  // What waits in the process's buffers was written before the run: it goes where it was
  // meant to. From now on the C++ streams hand on each output at once, so that what a test
  // wrote through them reaches the capture in the order it wrote it.
  std::fflush(nullptr);
  flush_standard_streams();
  make_standard_streams_unbuffered();
  copies_.output = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  copies_.error = copies_.output < 0 ? -1 : ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (copies_.error < 0) {
    error_ = errno;
    if (copies_.output >= 0) {
      ::close(copies_.output);
    }
    copies_ = {-1, -1};
    return;
  }
  set_harness_descriptors(copies_);
  reset();
}

InProcessCapture::~InProcessCapture() {
  if (copies_.output < 0) {
    return;
  }
  // What a thread of a test left in the buffers goes to the capture, not after the report.
  std::fflush(nullptr);
  flush_standard_streams();
  ::dup2(copies_.error, STDERR_FILENO);
  ::close(copies_.error);
  if (afterwards_ == Afterwards::output_to_standard_error) {
    // Whatever writes to descriptor 1 from now on (a thread a test left running, what is
    // left in the C library's buffers at exit) writes to standard error; the harness's own
    // standard output is its copy, kept open to the end of the process.
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    set_harness_descriptors(HarnessDescriptors{copies_.output, previous_.error});
    return;
  }
  ::dup2(copies_.output, STDOUT_FILENO);
  set_harness_descriptors(previous_);
  ::close(copies_.output);
}

void InProcessCapture::reset() { capture_.capture_next_test(); }

ForkWatch::ForkWatch() {
  watch_for_forks();
  generation_ = fork_generation;
}

bool ForkWatch::in_a_forked_process() const { return fork_generation != generation_; }

std::unique_ptr<WorkerProcess> WorkerProcess::start(bool capture, bool passed_output,
                                                    const RunTest& run_test,
                                                    std::span<const int> others) {
  std::unique_ptr<WorkerProcess> worker(new WorkerProcess());
  if (capture) {
    worker->capture_ = std::make_unique<CaptureFile>();
    if (!worker->capture_->valid()) {
      return nullptr;
    }
  }
  void* shared =
      ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    return nullptr;
  }
  worker->shared_ = static_cast<Shared*>(shared);
  worker->connection_lost_ = &worker->shared_->connection_lost;
  if (worker->capture_) {
    worker->capture_->share_start(&worker->shared_->capture_start);
  }
  int commands[2];
  int results[2];
  if (::pipe2(commands, O_CLOEXEC) != 0) {
    return nullptr;
  }
  if (::pipe2(results, O_CLOEXEC) != 0) {
    ::close(commands[0]);
    ::close(commands[1]);
    return nullptr;
  }
  const pid_t pid = fork_child(others);
  if (pid == 0) {
    ::close(commands[1]);
    ::close(results[0]);
    // A process group of its own: a test that signals its group reaches its worker, never the
    // harness, and what the tests start can be ended with the worker.
    ::setpgid(0, 0);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    const int null_device = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_device >= 0) {
      ::dup2(null_device, STDIN_FILENO);
    }
    if (capture) {
      // Standard output fully buffered, yet all a test printed before it crashed reaches the
      // capture, a partial line included, and in the order it was written (see
      // buffer_worker_output); the C++ streams hand on each output at once.
      buffer_worker_output();
      make_standard_streams_unbuffered();
    }
    keep_the_heap();
    serve(run_test, commands[0], results[1], worker->capture_.get(), passed_output,
          worker->connection_lost_);
  }
  ::close(commands[0]);
  ::close(results[1]);
  if (pid < 0) {
    ::close(commands[1]);
    ::close(results[0]);
    return nullptr;
  }
  static_cast<void>(::setpgid(pid, pid));  // also here, so that it holds before any test runs
  worker->pid_ = pid;
  worker->commands_ = commands[1];
  worker->results_ = results[0];
  worker->ended_ = open_process_descriptor(pid);
  return worker;
}

WorkerProcess::~WorkerProcess() {
  if (pid_ > 0) {
    static_cast<void>(end(true));
  }
  if (shared_ != nullptr) {
    ::munmap(shared_, sizeof(Shared));
  }
}

void WorkerProcess::append_descriptors(std::vector<int>& descriptors) const {
  descriptors.insert(descriptors.end(), {commands_, results_, ended_});
  if (capture_) {
    descriptors.push_back(capture_->descriptor());
  }
}

bool WorkerProcess::send(std::span<const std::size_t> tests) {
  sending_.assign(tests.begin(), tests.end());
  return bool(write_all(commands_, std::string_view(reinterpret_cast<const char*>(sending_.data()),
                                                    sending_.size() * sizeof(std::uint32_t))));
}

bool WorkerProcess::receive() {
  constexpr std::size_t k_chunk = 65536;
  char* const room = reader_.room(k_chunk);  // read in place
  for (;;) {
    const ssize_t got = ::read(results_, room, k_chunk);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    reader_.commit(static_cast<std::size_t>(got));
    return true;
  }
}

void WorkerProcess::drain() {
  if (results_ < 0) {
    return;
  }
  static_cast<void>(::fcntl(results_, F_SETFL, O_NONBLOCK));
  while (receive()) {
  }
}

void WorkerProcess::disconnect() {
  disconnected_ = true;
  if (results_ >= 0) {
    ::close(results_);
    results_ = -1;
  }
}

std::string WorkerProcess::captured_output() { return capture_ ? capture_->contents() : ""; }

int WorkerProcess::end(bool kill) {
  int status = 0;
  if (pid_ <= 0) {
    return status;
  }
  if (kill) {
    // What the test running in it printed and its standard output holds goes to the capture
    // first, as a worker that ends by itself writes it.
    if (capture_) {
      capture_->append(pending_worker_output(pid_));
    }
    ::kill(pid_, SIGKILL);
  }
  if (commands_ >= 0) {
    ::close(commands_);
    commands_ = -1;
  }
  wait_until_ended(pid_);
  ::kill(-pid_, SIGKILL);
  if (results_ >= 0) {
    ::close(results_);
    results_ = -1;
  }
  if (ended_ >= 0) {
    ::close(ended_);
    ended_ = -1;
  }
  status = wait_for_child(pid_);
  pid_ = -1;
  return status;
}

std::string worker_ended_message(int status, bool connection_lost) {
  if (connection_lost) {
    return "the test closed the harness's connection to its worker";
  }
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    const char* name = ::strsignal(signal_number);
    return "the test's process was killed by signal " + decimal(signal_number) + " (" +
           (name != nullptr ? name : "unknown signal") + ")";
  }
  if (WIFEXITED(status)) {
    return "the test ended its process with exit status " + decimal(WEXITSTATUS(status));
  }
  return "the test's process ended during the test";
}

std::optional<std::string> worker_exit_failure(int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) {
      return std::nullopt;
    }
    return "ended with exit status " + decimal(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    const char* name = ::strsignal(signal_number);
    return "was killed by signal " + decimal(signal_number) + " (" +
           (name != nullptr ? name : "unknown signal") + ")";
  }
  return "ended";
}

TestOutcome worker_ended_outcome(int status, bool connection_lost) {
  TestOutcome outcome;
  outcome.verdict = WIFSIGNALED(status) ? Verdict::crashed : Verdict::exited;
  outcome.reason = worker_ended_message(status, connection_lost);
  return outcome;
}

}  // namespace hwsuite
