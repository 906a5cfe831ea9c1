#include "runner/execution.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "base/decimal.h"
#include "base/system.h"
#include "runner/test_body.h"

namespace hwsuite {

namespace {

// `text` cut to k_kept_output_bytes, saying how much was dropped.
void keep_bounded(std::string& text, std::uint64_t full_size) {
  if (full_size > k_kept_output_bytes) {
    text.resize(k_kept_output_bytes);
    text += "\n[" + decimal(full_size - k_kept_output_bytes) + " more bytes not shown]\n";
  }
}

// Set in a process that a test forked: such a process, if the test lets it return, must not go
// on as the worker or the harness. Set by a fork handler, so that no system call per test is
// needed to tell.
volatile bool forked_by_a_test = false;

void watch_for_forks() {
  static bool watching = false;
  if (!watching) {
    watching = true;
    ::pthread_atfork(nullptr, nullptr, [] { forked_by_a_test = true; });
  }
}

// A file in memory that takes a test's standard output and standard error.
class CaptureFile {
 public:
  // Appending: every write lands at the end, so emptying the file needs no seek.
  CaptureFile() : descriptor_(::memfd_create("hwsuite-capture", MFD_CLOEXEC)) {
    if (descriptor_ >= 0) {
      static_cast<void>(::fcntl(descriptor_, F_SETFL, O_APPEND));
    }
  }
  ~CaptureFile() {
    if (descriptor_ >= 0) {
      ::close(descriptor_);
    }
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  bool valid() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }

  // Empties the file for the next test, when the last look found something in it.
  void clear() {
    if (holds_output_) {
      static_cast<void>(::ftruncate(descriptor_, 0));
      holds_output_ = false;
    }
  }

  // What the test wrote, at most k_kept_output_bytes of it.
  std::string contents() {
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0 || status.st_size <= 0) {
      return {};
    }
    holds_output_ = true;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    std::string text(static_cast<std::size_t>(std::min<std::uint64_t>(size, k_kept_output_bytes)),
                     '\0');
    std::size_t have = 0;
    while (have < text.size()) {
      const ssize_t got =
          ::pread(descriptor_, text.data() + have, text.size() - have, static_cast<off_t>(have));
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        break;
      }
      have += static_cast<std::size_t>(got);
    }
    text.resize(have);
    keep_bounded(text, size);
    return text;
  }

 private:
  int descriptor_;
  bool holds_output_ = false;
};

// The record a worker sends for each test it ran, followed by the encoded outcome (the
// verdict, the reason and every failure record) and the output.
struct ResultHeader {
  std::uint32_t index;
  std::uint8_t has_bench;
  std::uint8_t unused[3];
  std::uint64_t nanoseconds;
  std::uint64_t bench_median;
  std::uint64_t bench_deviation;
  std::uint64_t outcome_size;
  std::uint64_t output_size;
};

// The most an encoded outcome may take: the failures' texts are bounded by the recorder, the
// reason by keep_bounded.
constexpr std::uint64_t k_outcome_bytes_limit = 4 * k_kept_output_bytes;

// Points standard output and standard error at `capture` (when capturing), runs the test
// and puts the C library's buffered output into the capture before it is read.
Execution run_here(const TestCase& test, const ExecutionSettings& settings, CaptureFile* capture) {
  if (capture != nullptr) {
    capture->clear();
  }
  const std::uint64_t start = monotonic_nanoseconds();
  BodyOutcome outcome = run_test_body(test, settings.measure_benchmarks);
  const std::uint64_t end = monotonic_nanoseconds();
  std::fflush(nullptr);
  Execution execution;
  execution.outcome = std::move(outcome.outcome);
  keep_bounded(execution.outcome.reason, execution.outcome.reason.size());
  execution.nanoseconds = end - start;
  execution.bench = outcome.bench;
  if (capture != nullptr) {
    execution.output = capture->contents();
  }
  return execution;
}

// The worker's side: reads test indices from `commands` until it ends, runs each test and
// sends its record on `results`. Never returns.
[[noreturn]] void serve(std::span<const TestCase* const> tests, const ExecutionSettings& settings,
                        int commands, int results, CaptureFile* capture) {
  watch_for_forks();
  std::vector<std::uint32_t> indices(64);
  for (;;) {
    const ssize_t got = ::read(commands, indices.data(), indices.size() * sizeof(std::uint32_t));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0 || got % static_cast<ssize_t>(sizeof(std::uint32_t)) != 0) {
      std::fflush(nullptr);
      ::_exit(0);
    }
    const std::size_t count = static_cast<std::size_t>(got) / sizeof(std::uint32_t);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t index = indices[i];
      if (index >= tests.size()) {
        ::_exit(0);
      }
      if (capture != nullptr) {
        // A test may have moved or closed them; every test starts captured.
        ::dup2(capture->descriptor(), STDOUT_FILENO);
        ::dup2(capture->descriptor(), STDERR_FILENO);
      }
      const Execution execution = run_here(*tests[index], settings, capture);
      if (forked_by_a_test) {
        ::_exit(0);  // a process the test forked and let return: it is not the worker
      }
      ResultHeader header{};
      header.index = index;
      header.has_bench = execution.bench ? 1 : 0;
      header.nanoseconds = execution.nanoseconds;
      if (execution.bench) {
        header.bench_median = execution.bench->median;
        header.bench_deviation = execution.bench->deviation;
      }
      std::string outcome;
      encode_outcome(execution.outcome, outcome);
      header.outcome_size = outcome.size();
      header.output_size = execution.output.size();
      std::string record(reinterpret_cast<const char*>(&header), sizeof header);
      record += outcome;
      record += execution.output;
      if (!write_all(results, record)) {
        ::_exit(0);
      }
    }
  }
}

// One worker process, from the harness's side.
struct Worker {
  pid_t pid = -1;
  int commands = -1;  // write end
  int results = -1;   // read end
  std::unique_ptr<CaptureFile> capture;
  std::deque<std::size_t> in_flight;  // handed over, no record yet, in order
  std::string received;

  void close_pipes() {
    if (commands >= 0) {
      ::close(commands);
      commands = -1;
    }
    if (results >= 0) {
      ::close(results);
      results = -1;
    }
  }
};

// Starts a worker for `tests`; nothing when the system refuses a pipe, a file or a process.
// The new worker closes `others`, the descriptors the harness holds for its other workers, so
// that each worker's command pipe ends when the harness closes it.
std::unique_ptr<Worker> start_worker(std::span<const TestCase* const> tests,
                                     const ExecutionSettings& settings,
                                     std::span<const int> others) {
  auto worker = std::make_unique<Worker>();
  if (settings.capture) {
    worker->capture = std::make_unique<CaptureFile>();
    if (!worker->capture->valid()) {
      return nullptr;
    }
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
  const pid_t parent = ::getpid();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(commands[1]);
    ::close(results[0]);
    for (const int descriptor : others) {
      ::close(descriptor);
    }
    // The worker does not outlive the harness, and behaves as an ordinary process.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) {
      ::_exit(0);
    }
    ::signal(SIGPIPE, SIG_DFL);
    const int null_device = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_device >= 0) {
      ::dup2(null_device, STDIN_FILENO);
    }
    if (settings.capture) {
      // Line by line, so that what a test printed before it crashed is in the capture.
      std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    }
    serve(tests, settings, commands[0], results[1], worker->capture.get());
  }
  ::close(commands[0]);
  ::close(results[1]);
  if (pid < 0) {
    ::close(commands[1]);
    ::close(results[0]);
    return nullptr;
  }
  worker->pid = pid;
  worker->commands = commands[1];
  worker->results = results[0];
  return worker;
}

// Runs the tests in worker processes, as many as the thread count allows.
class WorkerPool {
 public:
  WorkerPool(std::span<const TestCase* const> tests, const ExecutionSettings& settings,
             ExecutionEvents& events)
      : tests_(tests), settings_(settings), events_(events) {
    for (std::size_t i = 0; i < tests.size(); ++i) {
      pending_.push_back(i);
    }
    announced_.resize(tests.size());
  }

  ~WorkerPool() {
    for (auto& worker : workers_) {
      ::kill(worker->pid, SIGKILL);
      worker->close_pipes();
      int status = 0;
      while (::waitpid(worker->pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }

  Expected<void, IoError> run() {
    while (!pending_.empty() || in_flight() > 0) {
      if (auto dispatched = dispatch(); !dispatched) {
        return dispatched;
      }
      if (in_flight() == 0) {
        if (stopped_ || workers_.empty()) {
          break;  // fail-fast, or no worker could be started
        }
        continue;
      }
      if (auto collected = collect(); !collected) {
        return collected;
      }
    }
    // Workers end when their command pipe closes.
    for (auto& worker : workers_) {
      worker->close_pipes();
      int status = 0;
      while (::waitpid(worker->pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    workers_.clear();
    if (!pending_.empty() && !stopped_) {
      return unexpected(IoError::custom(ErrorKind::other, "could not start a worker process"));
    }
    return {};
  }

 private:
  std::size_t in_flight() const {
    std::size_t count = 0;
    for (const auto& worker : workers_) {
      count += worker->in_flight.size();
    }
    return count;
  }

  // How many tests a worker may hold at once: a few, so that it rarely waits for the next,
  // but one under fail-fast, so that nothing starts after a failure.
  std::size_t depth() const {
    if (settings_.fail_fast) {
      return 1;
    }
    const std::size_t share = pending_.size() / (settings_.threads * 2) + 1;
    return std::min<std::size_t>(share, 16);
  }

  Expected<void, IoError> dispatch() {
    if (stopped_) {
      return {};
    }
    const std::size_t wanted = std::min(settings_.threads, pending_.size() + in_flight());
    while (workers_.size() < wanted) {
      // A member, not a local: the new worker never returns from start_worker, and what it
      // holds stays reachable through the pool.
      others_.clear();
      for (const auto& worker : workers_) {
        others_.insert(others_.end(), {worker->commands, worker->results});
        if (worker->capture) {
          others_.push_back(worker->capture->descriptor());
        }
      }
      auto worker = start_worker(tests_, settings_, others_);
      if (!worker) {
        break;
      }
      workers_.push_back(std::move(worker));
    }
    for (auto& worker : workers_) {
      std::string batch;
      while (worker->in_flight.size() < depth() && !pending_.empty()) {
        const std::size_t index = pending_.front();
        pending_.pop_front();
        // A test handed over again after its worker was lost is announced once.
        if (!announced_[index]) {
          announced_[index] = true;
          if (auto started = events_.started(index); !started) {
            return started;
          }
        }
        worker->in_flight.push_back(index);
        const auto command = static_cast<std::uint32_t>(index);
        batch.append(reinterpret_cast<const char*>(&command), sizeof command);
      }
      // A failed write means the worker is gone; collect() finds out how, and requeues what
      // it held.
      static_cast<void>(write_all(worker->commands, batch));
    }
    return {};
  }

  Expected<void, IoError> collect() {
    std::vector<pollfd> watched;
    for (const auto& worker : workers_) {
      watched.push_back(pollfd{worker->in_flight.empty() ? -1 : worker->results, POLLIN, 0});
    }
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      return {};  // interrupted: look again
    }
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) {
        continue;
      }
      Worker& worker = *workers_[i];
      char chunk[65536];
      const ssize_t got = ::read(worker.results, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        if (auto lost = worker_lost(i, "", 0); !lost) {
          return lost;
        }
        return {};  // the list of workers changed
      }
      worker.received.append(chunk, static_cast<std::size_t>(got));
      if (auto handled = handle_records(i); !handled) {
        return handled;
      }
      if (workers_.size() != watched.size()) {
        return {};  // the list of workers changed
      }
    }
    return {};
  }

  // Reports every complete record the worker sent.
  Expected<void, IoError> handle_records(std::size_t worker_index) {
    Worker& worker = *workers_[worker_index];
    std::size_t at = 0;
    while (worker.received.size() - at >= sizeof(ResultHeader)) {
      ResultHeader header{};
      std::memcpy(&header, worker.received.data() + at, sizeof header);
      const bool sound = !worker.in_flight.empty() && header.index == worker.in_flight.front() &&
                         header.outcome_size <= k_outcome_bytes_limit &&
                         header.output_size <= 2 * k_kept_output_bytes;
      if (!sound) {
        worker.received.clear();
        return worker_lost(worker_index,
                           "the test wrote over the harness's connection to its worker", 0);
      }
      const std::size_t size = sizeof header + header.outcome_size + header.output_size;
      if (worker.received.size() - at < size) {
        break;
      }
      Execution execution;
      execution.nanoseconds = header.nanoseconds;
      if (header.has_bench != 0) {
        execution.bench = BenchFigures{header.bench_median, header.bench_deviation};
      }
      const char* text = worker.received.data() + at + sizeof header;
      if (!decode_outcome(std::string_view(text, header.outcome_size), execution.outcome)) {
        worker.received.clear();
        return worker_lost(worker_index,
                           "the test wrote over the harness's connection to its worker", 0);
      }
      execution.output.assign(text + header.outcome_size, header.output_size);
      at += size;
      worker.in_flight.pop_front();
      const std::size_t index = header.index;
      if (is_failure(execution.outcome.verdict) && settings_.fail_fast) {
        stopped_ = true;
      }
      if (auto finished = events_.finished(index, std::move(execution)); !finished) {
        return finished;
      }
    }
    worker.received.erase(0, at);
    return {};
  }

  // The worker ended (or broke its connection) while it held tests: the first of them fails
  // with the cause, the others go back to the front of the queue, and the worker is replaced
  // when the queue needs it.
  Expected<void, IoError> worker_lost(std::size_t worker_index, std::string reason,
                                      std::uint64_t nanoseconds) {
    std::unique_ptr<Worker> worker = std::move(workers_[worker_index]);
    workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(worker_index));
    ::kill(worker->pid, SIGKILL);
    worker->close_pipes();
    int status = 0;
    while (::waitpid(worker->pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (worker->in_flight.empty()) {
      return {};
    }
    const std::size_t crashed = worker->in_flight.front();
    worker->in_flight.pop_front();
    for (auto it = worker->in_flight.rbegin(); it != worker->in_flight.rend(); ++it) {
      pending_.push_front(*it);
    }
    Execution execution;
    if (reason.empty()) {
      execution.outcome = worker_ended_outcome(status);
    } else {
      execution.outcome.verdict = Verdict::failed;
      execution.outcome.reason = std::move(reason);
    }
    execution.nanoseconds = nanoseconds;
    if (worker->capture) {
      execution.output = worker->capture->contents();
    }
    if (settings_.fail_fast) {
      stopped_ = true;
    }
    return events_.finished(crashed, std::move(execution));
  }

  std::span<const TestCase* const> tests_;
  const ExecutionSettings& settings_;
  ExecutionEvents& events_;
  std::deque<std::size_t> pending_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<bool> announced_;
  std::vector<int> others_;  // the descriptors of the other workers, for a new one to close
  bool stopped_ = false;
};

// Runs the tests one after another in this process, capturing each one's output by pointing
// standard output and standard error at a file in memory while it runs.
Expected<void, IoError> run_in_process(std::span<const TestCase* const> tests,
                                       const ExecutionSettings& settings, ExecutionEvents& events) {
  watch_for_forks();
  std::unique_ptr<CaptureFile> capture;
  if (settings.capture) {
    capture = std::make_unique<CaptureFile>();
    if (!capture->valid()) {
      return unexpected(IoError::from_errno(errno));
    }
  }
  for (std::size_t index = 0; index < tests.size(); ++index) {
    if (auto started = events.started(index); !started) {
      return started;
    }
    Execution execution;
    if (capture) {
      std::fflush(nullptr);
      const int saved_out = ::dup(STDOUT_FILENO);
      const int saved_err = ::dup(STDERR_FILENO);
      ::dup2(capture->descriptor(), STDOUT_FILENO);
      ::dup2(capture->descriptor(), STDERR_FILENO);
      execution = run_here(*tests[index], settings, capture.get());
      ::dup2(saved_out, STDOUT_FILENO);
      ::dup2(saved_err, STDERR_FILENO);
      ::close(saved_out);
      ::close(saved_err);
    } else {
      execution = run_here(*tests[index], settings, nullptr);
    }
    if (forked_by_a_test) {
      ::_exit(0);  // a process the test forked and let return: it must not report
    }
    const bool failed = is_failure(execution.outcome.verdict);
    if (auto finished = events.finished(index, std::move(execution)); !finished) {
      return finished;
    }
    if (failed && settings.fail_fast) {
      break;
    }
  }
  return {};
}

}  // namespace

std::string worker_ended_message(int status) {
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

TestOutcome worker_ended_outcome(int status) {
  TestOutcome outcome;
  outcome.verdict = WIFSIGNALED(status) ? Verdict::crashed : Verdict::exited;
  outcome.reason = worker_ended_message(status);
  return outcome;
}

Expected<void, IoError> execute_tests(std::span<const TestCase* const> tests,
                                      const ExecutionSettings& settings, ExecutionEvents& events) {
  if (tests.empty()) {
    return {};
  }
  if (settings.in_process) {
    return run_in_process(tests, settings, events);
  }
  WorkerPool pool(tests, settings, events);
  return pool.run();
}

}  // namespace hwsuite
