#include "runner/execution.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "base/decimal.h"
#include "base/system.h"
#include "runner/death_checks.h"
#include "runner/fixture.h"
#include "runner/process_exit.h"
#include "runner/recorder.h"
#include "runner/scheduler.h"
#include "runner/standard_streams.h"
#include "runner/test_body.h"
#include "runner/thread_watch.h"
#include "runner/transport.h"

namespace hwsuite {

namespace {

// Notes the threads that `test` left running: the recorder names the test when one of them
// fails a check later, and the test's own output says so.
void note_threads_left_by(const TestCase& test, ThreadWatch& watch) {
  const std::vector<long> left = watch.new_threads();
  if (left.empty()) {
    return;
  }
  note_left_threads(left, test.name);
  const std::string note = "[the test left " + decimal(left.size()) +
                           (left.size() == 1 ? " thread" : " threads") + " running]\n";
  static_cast<void>(write_all(STDERR_FILENO, note));
}

// Runs the test's body in this process and times it.
Execution run_here(const TestCase& test, const ExecutionSettings& settings) {
  // The threads before the first test here are the process's own.
  static ThreadWatch watch;
  const std::uint64_t start = monotonic_nanoseconds();
  BodyOutcome outcome = run_test_body(test, settings.measure_benchmarks);
  const std::uint64_t end = monotonic_nanoseconds();
  note_threads_left_by(test, watch);
  Execution execution;
  execution.outcome = std::move(outcome.outcome);
  keep_bounded(execution.outcome.reason, execution.outcome.reason.size());
  execution.nanoseconds = end - start;
  execution.bench = outcome.bench;
  return execution;
}

// The positions of `tests`, in order: the scheduler's queue.
std::vector<std::size_t> positions(std::span<const TestCase* const> tests) {
  std::vector<std::size_t> order(tests.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  return order;
}

// The stop limit of `test`, in nanoseconds: the nearest of the critical limit, the time-out
// and the test's own limit, when there is any.
std::optional<std::uint64_t> stop_limit(const ExecutionSettings& settings, const TestCase& test) {
  std::optional<std::uint64_t> limit = settings.critical_limit;
  if (settings.timeout && (!limit || *settings.timeout < *limit)) {
    limit = settings.timeout;
  }
  const std::uint64_t own = test.timeout_ms * 1'000'000u;
  if (own != 0 && (!limit || own <= *limit)) {
    limit = own;
  }
  return limit;
}

// Why `test`, stopped at its limit, was stopped: the limit that applied, named.
std::string stopped_message(const ExecutionSettings& settings, const TestCase& test) {
  const std::optional<std::uint64_t> limit = stop_limit(settings, test);
  if (test.timeout_ms != 0 && *limit == test.timeout_ms * 1'000'000u) {
    return "the test was stopped at its own time limit of " + decimal(test.timeout_ms / 1000u) +
           " s";
  }
  if (settings.critical_limit && *limit == *settings.critical_limit) {
    return "the test was stopped at its time limit of " + decimal(*limit / 1'000'000u) + " ms";
  }
  return "the test was stopped at the time-out of " + decimal(*limit / 1'000'000'000u) +
         " s (HWSUITE_TEST_TIMEOUT)";
}

// In process nothing stops a test: one that passed past its own limit fails when it returns.
void apply_own_limit(const TestCase& test, Execution& execution) {
  if (test.timeout_ms != 0 && execution.nanoseconds > test.timeout_ms * 1'000'000u &&
      execution.outcome.verdict == Verdict::passed) {
    execution.outcome.verdict = Verdict::failed;
    execution.outcome.reason = "the test ran for " + decimal(execution.nanoseconds / 1'000'000u) +
                               " ms, past its own time limit of " +
                               decimal(test.timeout_ms / 1000u) + " s";
  }
}

// Whether `descriptor` has something to read now.
bool readable(int descriptor) {
  if (descriptor < 0) {
    return false;
  }
  pollfd watched{descriptor, POLLIN, 0};
  return ::poll(&watched, 1, 0) > 0;
}

// The tests a worker holds at most.
constexpr std::size_t k_batch = 16;

// Runs the tests in worker processes, as many as the thread count allows, with the
// scheduler deciding which test goes where.
class WorkerPool {
 public:
  WorkerPool(std::span<const TestCase* const> tests, const ExecutionSettings& settings,
             ExecutionEvents& events)
      : tests_(tests),
        settings_(settings),
        events_(events),
        order_(positions(tests)),
        scheduler_(order_, SchedulerSettings{settings.threads, k_batch, settings.fail_fast,
                                             settings.notice_after}),
        run_test_([this](std::size_t index) { return run_here(*tests_[index], settings_); }) {}

  Expected<void, IoError> run() {
    // The interruption is looked for before the first test, then by each wait.
    interrupt_seen_ = readable(settings_.interrupt_descriptor);
    for (;;) {
      if (interrupt_seen_) {
        return interrupt();
      }
      if (workers_.size() < settings_.threads) {
        start_workers();
      }
      hand_out();
      if (scheduler_.done() || workers_.empty()) {
        break;
      }
      if (auto waited = wait_and_collect(); !waited) {
        return waited;
      }
    }
    // Workers end when their command pipe closes, through the exit path.
    for (auto& [id, worker] : workers_) {
      const int status = worker->end(false);
      auto exited = events_.worker_exited(id < last_tests_.size() ? last_tests_[id] : std::nullopt,
                                          worker_exit_failure(status), worker->captured_output());
      if (!exited) {
        return exited;
      }
    }
    workers_.clear();
    if (!scheduler_.done()) {
      return unexpected(IoError::custom(ErrorKind::other, "could not start a worker process"));
    }
    return {};
  }

 private:
  using Workers = std::vector<std::pair<std::size_t, std::unique_ptr<WorkerProcess>>>;

  void start_workers() {
    while (scheduler_.worker_count() < scheduler_.workers_wanted()) {
      // A member, not a local: the new worker never returns from start, and what it holds
      // stays reachable through the pool.
      others_.clear();
      for (const auto& [id, worker] : workers_) {
        worker->append_descriptors(others_);
      }
      if (settings_.interrupt_descriptor >= 0) {
        others_.push_back(settings_.interrupt_descriptor);
      }
      auto worker =
          WorkerProcess::start(settings_.capture, settings_.passed_output, run_test_, others_);
      if (!worker) {
        break;
      }
      workers_.emplace_back(scheduler_.add_worker(), std::move(worker));
    }
  }

  // Tops up each worker that holds half its batch or less, so that the harness writes to a
  // worker (and the worker reads) once per several tests.
  void hand_out() {
    for (auto& [id, worker] : workers_) {
      if (2 * scheduler_.held(id) > k_batch) {
        continue;
      }
      const std::vector<std::size_t> batch = scheduler_.hand_out(id);
      // A failed write means the worker is gone; the wait finds out how.
      if (!batch.empty()) {
        static_cast<void>(worker->send(batch));
      }
    }
  }

  // Waits until a worker sends something or ends, the run is interrupted, or the nearest
  // deadline comes, and handles it.
  Expected<void, IoError> wait_and_collect() {
    std::vector<pollfd>& watched = watched_;
    watched.clear();
    for (const auto& [id, worker] : workers_) {
      const bool holds = scheduler_.held(id) != 0;
      watched.push_back(pollfd{holds ? worker->results() : -1, POLLIN, 0});
      watched.push_back(pollfd{holds ? worker->ended() : -1, POLLIN, 0});
    }
    watched.push_back(pollfd{settings_.interrupt_descriptor, POLLIN, 0});
    int timeout = -1;
    bool due = false;  // a deadline had come before the wait
    if (const std::optional<std::uint64_t> deadline = scheduler_.nearest_deadline()) {
      const std::uint64_t now = monotonic_nanoseconds();
      const std::uint64_t wait = *deadline > now ? *deadline - now : 0;
      due = wait == 0;
      timeout = static_cast<int>(std::min<std::uint64_t>((wait + 999'999) / 1'000'000, 60'000));
    }
    const int events = ::poll(watched.data(), watched.size(), timeout);
    if (events < 0) {
      interrupt_seen_ = readable(settings_.interrupt_descriptor);
      return {};  // interrupted by a signal: look again
    }
    if (watched.back().revents != 0) {
      interrupt_seen_ = true;  // the run loop stops it
      return {};
    }
    // The workers that sent something or ended, by id: handling one may change the list.
    std::vector<std::pair<std::size_t, bool>>& ready = ready_;
    ready.clear();
    for (std::size_t i = 0; i < workers_.size(); ++i) {
      const bool sent = watched[2 * i].fd >= 0 && watched[2 * i].revents != 0;
      const bool ended = watched[2 * i + 1].fd >= 0 && watched[2 * i + 1].revents != 0;
      if (sent || ended) {
        ready.emplace_back(workers_[i].first, ended);
      }
    }
    for (const auto& [id, ended] : ready) {
      if (auto handled = collect(id, ended); !handled) {
        return handled;
      }
    }
    // The deadlines are looked at when the wait ran out, or when one had come before it; a
    // deadline that comes while the workers keep the wait short is found by the next wait,
    // which then does not block.
    if (events != 0 && !due) {
      return {};
    }
    return handle_deadlines();
  }

  WorkerProcess* find(std::size_t id) {
    for (auto& [worker_id, worker] : workers_) {
      if (worker_id == id) {
        return worker.get();
      }
    }
    return nullptr;
  }

  // Reads what worker `id` sent and reports each complete record; when the worker `ended`,
  // reads all it sent first, then reports it lost.
  Expected<void, IoError> collect(std::size_t id, bool ended) {
    WorkerProcess* worker = find(id);
    if (worker == nullptr) {
      return {};
    }
    if (ended) {
      worker->drain();
    } else if (!worker->receive()) {
      if (worker->ended() >= 0) {
        // Its end of the connection is closed, but the process may live on (a test closed
        // its descriptors): how it ends tells what happened.
        worker->disconnect();
        return {};
      }
      return lose(id, "");
    }
    if (auto reported = report_records(id, *worker); !reported) {
      return reported;
    }
    if (ended) {
      return lose(id, "");
    }
    return {};
  }

  // Reports each complete record that worker `id` sent; a broken record loses the worker.
  Expected<void, IoError> report_records(std::size_t id, WorkerProcess& worker) {
    WorkerRecord& record = record_;
    while (worker.records().next(record)) {
      const std::size_t index = record.index;
      if (record.kind == WorkerRecord::Kind::started) {
        if (!scheduler_.started(id, index, monotonic_nanoseconds(),
                                stop_limit(settings_, *tests_[index]))) {
          return lose(id, k_wrote_over);
        }
        if (auto started = events_.started(index); !started) {
          return started;
        }
        continue;
      }
      const bool failed = is_failure(record.execution.outcome.verdict);
      if (!scheduler_.finished(id, index, failed)) {
        return lose(id, k_wrote_over);
      }
      if (last_tests_.size() <= id) {
        last_tests_.resize(id + 1);
      }
      last_tests_[id] = index;
      if (auto finished = events_.finished(index, std::move(record.execution)); !finished) {
        return finished;
      }
    }
    if (worker.records().broken()) {
      return lose(id, k_wrote_over);
    }
    return {};
  }

  // Names the tests that run long, and stops those past their limit.
  Expected<void, IoError> handle_deadlines() {
    for (const DueTest& due : scheduler_.due(monotonic_nanoseconds())) {
      if (due.kind == DueTest::Kind::notice) {
        if (auto noticed = events_.running_long(due.test, due.elapsed); !noticed) {
          return noticed;
        }
        continue;
      }
      if (auto lost =
              lose(due.worker, stopped_message(settings_, *tests_[due.test]), Verdict::timed_out);
          !lost) {
        return lost;
      }
    }
    return {};
  }

  // Worker `id` ended, broke its connection, or was stopped: the test it was running fails
  // with the cause (`reason`, or how the worker ended), its other tests go back to the
  // queue, and it is replaced when the queue needs it.
  Expected<void, IoError> lose(std::size_t id, std::string reason,
                               Verdict verdict = Verdict::failed) {
    const auto it = std::find_if(workers_.begin(), workers_.end(),
                                 [&](const auto& entry) { return entry.first == id; });
    std::unique_ptr<WorkerProcess> worker = std::move(it->second);
    workers_.erase(it);
    const LostWorker lost = scheduler_.worker_lost(id, monotonic_nanoseconds());
    // A worker that ended by itself keeps its status; one still running is stopped.
    const int status = worker->end(true);
    if (!lost.running) {
      return {};
    }
    Execution execution;
    if (!reason.empty()) {
      execution.outcome.verdict = verdict;
      execution.outcome.reason = std::move(reason);
    } else {
      execution.outcome = worker_ended_outcome(status, worker->lost_its_connection());
    }
    execution.nanoseconds = lost.elapsed;
    execution.output = worker->captured_output();
    return events_.finished(*lost.running, std::move(execution));
  }

  // The run was interrupted: the workers are stopped and the tests they were running fail.
  Expected<void, IoError> interrupt() {
    // What the workers sent before the signal is reported first: the tests they finished keep
    // their verdicts, and the test each one has started is known to be running.
    std::vector<std::size_t> ids;
    for (const auto& [id, worker] : workers_) {
      ids.push_back(id);
    }
    for (const std::size_t id : ids) {
      if (WorkerProcess* worker = find(id); worker != nullptr) {
        worker->drain();
        if (auto reported = report_records(id, *worker); !reported) {
          return reported;
        }
      }
    }
    scheduler_.stop();
    const std::uint64_t now = monotonic_nanoseconds();
    for (auto& [id, worker] : workers_) {
      const LostWorker lost = scheduler_.worker_lost(id, now);
      static_cast<void>(worker->end(true));
      if (!lost.running) {
        continue;
      }
      Execution execution;
      execution.outcome.verdict = Verdict::failed;
      execution.outcome.reason = "interrupted";
      execution.nanoseconds = lost.elapsed;
      execution.output = worker->captured_output();
      if (auto finished = events_.finished(*lost.running, std::move(execution)); !finished) {
        return finished;
      }
    }
    workers_.clear();
    return {};
  }

  static constexpr const char* k_wrote_over =
      "the test wrote over the harness's connection to its worker";

  std::span<const TestCase* const> tests_;
  const ExecutionSettings& settings_;
  ExecutionEvents& events_;
  std::vector<std::size_t> order_;
  Scheduler scheduler_;
  RunTest run_test_;
  Workers workers_;
  std::vector<int> others_;  // the descriptors of the other workers, for a new one to close
  // The last test each worker finished, by worker id.
  std::vector<std::optional<std::size_t>> last_tests_;
  // Kept from one wait to the next.
  std::vector<pollfd> watched_;
  std::vector<std::pair<std::size_t, bool>> ready_;
  WorkerRecord record_;
  bool interrupt_seen_ = false;
};

// Runs the tests one after another in this process, capturing their output in a file in
// memory that descriptors 1 and 2 point at for the whole run.
Expected<void, IoError> run_in_process(std::span<const TestCase* const> tests,
                                       const ExecutionSettings& settings, ExecutionEvents& events) {
  const ForkWatch watch;
  keep_the_heap();
  std::optional<InProcessCapture> own_capture;
  InProcessCapture* capture = settings.in_process_capture;
  if (settings.capture && capture == nullptr) {
    capture = &own_capture.emplace();
  }
  if (capture != nullptr && capture->error() != 0) {
    return unexpected(IoError::from_errno(capture->error()));
  }
  TestsInThisProcess in_this_process;
  const std::vector<std::size_t> order = positions(tests);
  Scheduler scheduler(order, SchedulerSettings{1, 1, settings.fail_fast, {}});
  const std::size_t here = scheduler.add_worker();
  for (;;) {
    if (readable(settings.interrupt_descriptor)) {
      break;  // the test that was running has finished; nothing more starts
    }
    const std::vector<std::size_t> batch = scheduler.hand_out(here);
    if (batch.empty()) {
      break;
    }
    const std::size_t index = batch.front();
    scheduler.started(here, index, monotonic_nanoseconds(), std::nullopt);
    if (auto started = events.started(index); !started) {
      return started;
    }
    if (capture != nullptr) {
      capture->reset();
    }
    in_this_process.running(tests[index]);
    // A death test's child is killed at the nearest limit of the test that runs it.
    const std::optional<std::uint64_t> limit = stop_limit(settings, *tests[index]);
    set_death_test_deadline(limit ? std::optional<std::uint64_t>(monotonic_nanoseconds() + *limit)
                                  : std::nullopt);
    Execution execution = run_here(*tests[index], settings);
    apply_own_limit(*tests[index], execution);
    std::fflush(nullptr);
    flush_standard_streams();
    in_this_process.running(nullptr);
    if (watch.in_a_forked_process()) {
      end_process(0);  // a process the test forked and let return: it must not report
    }
    if (capture != nullptr) {
      if (settings.passed_output || is_failure(execution.outcome.verdict)) {
        execution.output = capture->contents();
      } else {
        capture->skip_contents();
      }
    }
    scheduler.finished(here, index, is_failure(execution.outcome.verdict));
    if (auto finished = events.finished(index, std::move(execution)); !finished) {
      return finished;
    }
  }
  // The fixtures' suite tear-downs, as a worker runs them when it ends.
  if (const std::optional<TestOutcome> failed = tear_down_test_suites()) {
    return events.suite_tear_down_failed(failure_message(*failed));
  }
  return {};
}

}  // namespace

std::string cut_note(std::uint64_t full_size) {
  return "\n[" + decimal(full_size - k_kept_output_bytes) + " more bytes not shown]\n";
}

void keep_bounded(std::string& text, std::uint64_t full_size) {
  if (full_size > k_kept_output_bytes) {
    text.resize(k_kept_output_bytes);
    text += cut_note(full_size);
  }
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
