#pragma once
// Scheduler: which test goes to which worker and when, with no system call of its own. The
// executor tells it what happened (a worker came or went, a test started or finished, the
// clock moved) and asks it what to do next.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace hwsuite {

struct SchedulerSettings {
  std::size_t workers = 1;     // workers at most
  std::size_t max_depth = 16;  // tests a worker holds at most (handed over, not finished)
  bool fail_fast = false;      // hand out nothing after the first failure
  // How long a test may run before it is named as running long, once; nothing: never.
  std::optional<std::uint64_t> notice_after;
};

// A running test that has reached one of its deadlines.
struct DueTest {
  enum class Kind : std::uint8_t { notice, stop };
  std::size_t worker = 0;
  std::size_t test = 0;
  std::uint64_t elapsed = 0;  // nanoseconds since it started
  Kind kind = Kind::notice;
};

// What a lost worker leaves behind: the test it was running, if any (it fails), and since
// when; the tests it held but had not started go back to the front of the queue.
struct LostWorker {
  std::optional<std::size_t> running;
  std::uint64_t elapsed = 0;  // nanoseconds the running test ran
};

class Scheduler {
 public:
  // `tests` are the indices to run, in the order they are to start.
  Scheduler(std::span<const std::size_t> tests, SchedulerSettings settings);

  // How many workers the run needs now: none once it stopped or when nothing is left.
  std::size_t workers_wanted() const;
  // A new worker; returns its id.
  std::size_t add_worker();
  std::size_t worker_count() const { return workers_.size(); }
  // The ids of the current workers.
  std::vector<std::size_t> worker_ids() const;

  // The tests to hand to `worker` now, in order, up to the batch depth.
  std::vector<std::size_t> hand_out(std::size_t worker);

  // `worker` says that `test` started at `now`; a stop `limit` (nanoseconds) when it has
  // one. False when `test` is not the next test the worker holds: the worker is broken.
  bool started(std::size_t worker, std::size_t test, std::uint64_t now,
               std::optional<std::uint64_t> limit);
  // `worker` finished `test`. False when `test` is not the next test the worker holds.
  bool finished(std::size_t worker, std::size_t test, bool failed);
  // `worker` is gone (it ended, broke its connection, or was stopped) at `now`.
  LostWorker worker_lost(std::size_t worker, std::uint64_t now);

  // Whether `worker` holds a test that started and has not finished.
  bool running(std::size_t worker) const;
  // The tests `worker` holds, started or not.
  std::size_t held(std::size_t worker) const;

  // The earliest time at which a running test reaches a deadline not yet reported.
  std::optional<std::uint64_t> nearest_deadline() const;
  // The running tests past a deadline at `now`: a notice is reported once, a stop until the
  // worker is lost.
  std::vector<DueTest> due(std::uint64_t now);

  // Hands out nothing more: after a failure under fail-fast, or an interruption.
  void stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }
  // Nothing is held by a worker, and nothing is left to hand out (or the run stopped).
  bool done() const;
  // The tests never handed out (or handed back).
  std::size_t pending() const { return pending_.size(); }

 private:
  struct WorkerState {
    std::size_t id = 0;
    std::deque<std::size_t> held;  // handed over, in order; the front may be running
    bool running = false;          // the front started
    std::uint64_t started_at = 0;
    std::optional<std::uint64_t> limit;
    bool noticed = false;
    std::size_t completed = 0;  // tests finished by this worker
  };

  WorkerState* find(std::size_t worker);
  const WorkerState* find(std::size_t worker) const;
  std::size_t depth() const;
  std::size_t in_flight() const;

  SchedulerSettings settings_;
  std::deque<std::size_t> pending_;
  std::vector<WorkerState> workers_;
  std::size_t next_id_ = 0;
  bool stopped_ = false;
};

}  // namespace hwsuite
