#include "runner/execution.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "base/decimal.h"
#include "base/system.h"
#include "runner/scheduler.h"
#include "runner/test_body.h"
#include "runner/transport.h"

namespace hwsuite {

namespace {

// Runs the test's body in this process and times it.
Execution run_here(const TestCase& test, const ExecutionSettings& settings) {
  const std::uint64_t start = monotonic_nanoseconds();
  BodyOutcome outcome = run_test_body(test, settings.measure_benchmarks);
  const std::uint64_t end = monotonic_nanoseconds();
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
        scheduler_(order_, SchedulerSettings{settings.threads, 16, settings.fail_fast, {}}),
        run_test_([this](std::size_t index) { return run_here(*tests_[index], settings_); }) {}

  Expected<void, IoError> run() {
    for (;;) {
      start_workers();
      hand_out();
      if (scheduler_.done() || workers_.empty()) {
        break;
      }
      if (auto waited = wait_and_collect(); !waited) {
        return waited;
      }
    }
    // Workers end when their command pipe closes.
    for (auto& [id, worker] : workers_) {
      static_cast<void>(worker->end(false));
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
      auto worker = WorkerProcess::start(settings_.capture, run_test_, others_);
      if (!worker) {
        break;
      }
      workers_.emplace_back(scheduler_.add_worker(), std::move(worker));
    }
  }

  void hand_out() {
    for (auto& [id, worker] : workers_) {
      const std::vector<std::size_t> batch = scheduler_.hand_out(id);
      // A failed write means the worker is gone; the wait finds out how.
      if (!batch.empty()) {
        static_cast<void>(worker->send(batch));
      }
    }
  }

  // Waits until a worker sends something, or until the nearest deadline, and handles it.
  Expected<void, IoError> wait_and_collect() {
    std::vector<pollfd> watched;
    watched.reserve(workers_.size());
    for (const auto& [id, worker] : workers_) {
      watched.push_back(pollfd{scheduler_.held(id) == 0 ? -1 : worker->results(), POLLIN, 0});
    }
    int timeout = -1;
    if (const auto deadline = scheduler_.nearest_deadline()) {
      const std::uint64_t now = monotonic_nanoseconds();
      const std::uint64_t wait = *deadline > now ? *deadline - now : 0;
      timeout = static_cast<int>(std::min<std::uint64_t>((wait + 999'999) / 1'000'000, 60'000));
    }
    if (::poll(watched.data(), watched.size(), timeout) < 0) {
      return {};  // interrupted: look again
    }
    // The workers that sent something or ended, by id: handling one may change the list.
    std::vector<std::size_t> ready;
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (watched[i].fd >= 0 && watched[i].revents != 0) {
        ready.push_back(workers_[i].first);
      }
    }
    for (const std::size_t id : ready) {
      if (auto handled = collect(id); !handled) {
        return handled;
      }
    }
    return {};
  }

  WorkerProcess* find(std::size_t id) {
    for (auto& [worker_id, worker] : workers_) {
      if (worker_id == id) {
        return worker.get();
      }
    }
    return nullptr;
  }

  // Reads what worker `id` sent and reports each complete record.
  Expected<void, IoError> collect(std::size_t id) {
    WorkerProcess* worker = find(id);
    if (worker == nullptr) {
      return {};
    }
    if (!worker->receive()) {
      return lose(id, "");
    }
    while (auto record = worker->records().next()) {
      const std::size_t index = record->index;
      if (record->kind == WorkerRecord::Kind::started) {
        if (!scheduler_.started(id, index, monotonic_nanoseconds(), std::nullopt)) {
          return lose(id, k_wrote_over);
        }
        if (auto started = events_.started(index); !started) {
          return started;
        }
        continue;
      }
      const bool failed = is_failure(record->execution.outcome.verdict);
      if (!scheduler_.finished(id, index, failed)) {
        return lose(id, k_wrote_over);
      }
      if (auto finished = events_.finished(index, std::move(record->execution)); !finished) {
        return finished;
      }
    }
    if (worker->records().broken()) {
      return lose(id, k_wrote_over);
    }
    return {};
  }

  // Worker `id` ended, or broke its connection: the test it was running fails with the cause
  // (`reason`, or how the worker ended), its other tests go back to the queue, and it is
  // replaced when the queue needs it.
  Expected<void, IoError> lose(std::size_t id, std::string reason) {
    const auto it = std::find_if(workers_.begin(), workers_.end(),
                                 [&](const auto& entry) { return entry.first == id; });
    std::unique_ptr<WorkerProcess> worker = std::move(it->second);
    workers_.erase(it);
    const LostWorker lost = scheduler_.worker_lost(id, monotonic_nanoseconds());
    const int status = worker->end(true);
    if (!lost.running) {
      return {};
    }
    Execution execution;
    if (reason.empty()) {
      execution.outcome = worker_ended_outcome(status);
    } else {
      execution.outcome.verdict = Verdict::failed;
      execution.outcome.reason = std::move(reason);
    }
    execution.nanoseconds = lost.elapsed;
    execution.output = worker->captured_output();
    return events_.finished(*lost.running, std::move(execution));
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
};

// Runs the tests one after another in this process, capturing each one's output by pointing
// standard output and standard error at a file in memory while it runs.
Expected<void, IoError> run_in_process(std::span<const TestCase* const> tests,
                                       const ExecutionSettings& settings, ExecutionEvents& events) {
  const ForkWatch watch;
  std::unique_ptr<CaptureFile> capture;
  if (settings.capture) {
    capture = std::make_unique<CaptureFile>();
    if (!capture->valid()) {
      return unexpected(IoError::from_errno(errno));
    }
  }
  const std::vector<std::size_t> order = positions(tests);
  Scheduler scheduler(order, SchedulerSettings{1, 1, settings.fail_fast, {}});
  const std::size_t here = scheduler.add_worker();
  for (;;) {
    const std::vector<std::size_t> batch = scheduler.hand_out(here);
    if (batch.empty()) {
      break;
    }
    const std::size_t index = batch.front();
    scheduler.started(here, index, monotonic_nanoseconds(), std::nullopt);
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
      capture->clear();
      execution = run_here(*tests[index], settings);
      std::fflush(nullptr);
      execution.output = capture->contents();
      ::dup2(saved_out, STDOUT_FILENO);
      ::dup2(saved_err, STDERR_FILENO);
      ::close(saved_out);
      ::close(saved_err);
    } else {
      execution = run_here(*tests[index], settings);
      std::fflush(nullptr);
    }
    if (watch.in_a_forked_process()) {
      ::_exit(0);  // a process the test forked and let return: it must not report
    }
    scheduler.finished(here, index, is_failure(execution.outcome.verdict));
    if (auto finished = events.finished(index, std::move(execution)); !finished) {
      return finished;
    }
  }
  return {};
}

}  // namespace

void keep_bounded(std::string& text, std::uint64_t full_size) {
  if (full_size > k_kept_output_bytes) {
    text.resize(k_kept_output_bytes);
    text += "\n[" + decimal(full_size - k_kept_output_bytes) + " more bytes not shown]\n";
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
