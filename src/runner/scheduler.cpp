/*
 * Queues test indices and gives them to workers in batches, tracking for each worker the tests it
 * holds in order, of which only the front may be running. The executor adds workers, takes batches
 * from hand_out, reports when the front test starts and finishes, and reports lost workers, whose
 * unstarted tests go back to the front of the queue. due and nearest_deadline compare running
 * tests' start times against their stop limits and the notice setting. Once stopped_ is set
 * nothing more is handed out, and done waits only for held tests to drain.
 */
#include "runner/scheduler.h"

#include <algorithm>

namespace hwsuite {

Scheduler::Scheduler(std::span<const std::size_t> tests, SchedulerSettings settings)
    : settings_(settings), pending_(tests.begin(), tests.end()) {
  // Both are kept at least one: depth divides by twice the worker count, and a depth of zero would
  // never hand out a test.
  settings_.workers = std::max<std::size_t>(settings_.workers, 1);
  settings_.max_depth = std::max<std::size_t>(settings_.max_depth, 1);
}

// Searched by id, not indexed, because worker_lost erases from workers_ and shifts the positions
// of the rest.
Scheduler::WorkerState* Scheduler::find(std::size_t worker) {
  for (auto& state : workers_) {
    if (state.id == worker) {
      return &state;
    }
  }
  return nullptr;
}

const Scheduler::WorkerState* Scheduler::find(std::size_t worker) const {
  for (const auto& state : workers_) {
    if (state.id == worker) {
      return &state;
    }
  }
  return nullptr;
}

std::size_t Scheduler::in_flight() const {
  std::size_t count = 0;
  for (const auto& state : workers_) {
    count += state.held.size();
  }
  return count;
}

std::size_t Scheduler::workers_wanted() const {
  if (stopped_) {
    return 0;
  }
  // Held tests count as well as pending ones, so a worker still draining its batch stays wanted; 3
  // tests and 8 workers give 3.
  return std::min(settings_.workers, pending_.size() + in_flight());
}

std::size_t Scheduler::add_worker() {
  WorkerState state;
  // next_id_ only grows, so a lost worker's id is never given again and later reports for it are
  // refused.
  state.id = next_id_++;
  workers_.push_back(std::move(state));
  return workers_.back().id;
}

std::vector<std::size_t> Scheduler::worker_ids() const {
  std::vector<std::size_t> ids;
  ids.reserve(workers_.size());
  for (const auto& state : workers_) {
    ids.push_back(state.id);
  }
  return ids;
}

// A few tests per worker, so that it rarely waits for the next, fewer as the queue empties so
// that the last tests spread over the workers; one under fail-fast, so that nothing starts
// after a failure.
std::size_t Scheduler::depth() const {
  if (settings_.fail_fast) {
    return 1;
  }
  // With 2 workers and 100 pending, 100 / 4 + 1 = 26, capped at 16; with 7 pending, 7 / 4 + 1 = 2.
  const std::size_t share = pending_.size() / (settings_.workers * 2) + 1;
  return std::min(share, settings_.max_depth);
}

std::vector<std::size_t> Scheduler::hand_out(std::size_t worker) {
  std::vector<std::size_t> batch;
  WorkerState* state = find(worker);
  if (state == nullptr || stopped_) {
    return batch;
  }
  // The limit counts tests the worker already holds, so a worker at its depth gets an empty batch
  // until it finishes one.
  const std::size_t limit = depth();
  while (state->held.size() < limit && !pending_.empty()) {
    batch.push_back(pending_.front());
    state->held.push_back(pending_.front());
    pending_.pop_front();
  }
  return batch;
}

bool Scheduler::started(std::size_t worker, std::size_t test, std::uint64_t now,
                        std::optional<std::uint64_t> limit) {
  WorkerState* state = find(worker);
  // Only the front held test may start, and only while none runs, so starts follow the handed-out
  // order.
  if (state == nullptr || state->running || state->held.empty() || state->held.front() != test) {
    return false;
  }
  state->running = true;
  state->started_at = now;
  state->limit = limit;
  state->noticed = false;
  return true;
}

bool Scheduler::finished(std::size_t worker, std::size_t test, bool failed) {
  WorkerState* state = find(worker);
  // The running check comes first, so front() is read only while a started test is held.
  if (state == nullptr || !state->running || state->held.front() != test) {
    return false;
  }
  state->held.pop_front();
  state->running = false;
  ++state->completed;
  if (failed && settings_.fail_fast) {
    stopped_ = true;
  }
  return true;
}

LostWorker Scheduler::worker_lost(std::size_t worker, std::uint64_t now) {
  LostWorker lost;
  const auto it = std::find_if(workers_.begin(), workers_.end(),
                               [&](const WorkerState& state) { return state.id == worker; });
  if (it == workers_.end()) {
    return lost;
  }
  WorkerState state = std::move(*it);
  workers_.erase(it);
  // A worker that never started a test takes the blame for the first one it held, so that a
  // worker that cannot run at all does not make the run start workers forever.
  if (!state.held.empty() && (state.running || state.completed == 0)) {
    lost.running = state.held.front();
    // A held but unstarted test, or a clock not past the start, reports zero elapsed.
    lost.elapsed = state.running && now > state.started_at ? now - state.started_at : 0;
    state.held.pop_front();
    if (settings_.fail_fast) {
      stopped_ = true;
    }
  }
  // Pushing in reverse onto the front keeps their order: held {2, 3} goes back as 2, 3 ahead of
  // the rest.
  for (auto test = state.held.rbegin(); test != state.held.rend(); ++test) {
    pending_.push_front(*test);
  }
  return lost;
}

bool Scheduler::running(std::size_t worker) const {
  const WorkerState* state = find(worker);
  return state != nullptr && state->running;
}

std::size_t Scheduler::held(std::size_t worker) const {
  const WorkerState* state = find(worker);
  return state == nullptr ? 0 : state->held.size();
}

std::optional<std::uint64_t> Scheduler::nearest_deadline() const {
  std::optional<std::uint64_t> nearest;
  const auto consider = [&](std::uint64_t at) {
    if (!nearest || at < *nearest) {
      nearest = at;
    }
  };
  for (const auto& state : workers_) {
    if (!state.running) {
      continue;
    }
    if (state.limit) {
      consider(state.started_at + *state.limit);
    }
    if (settings_.notice_after && !state.noticed) {
      consider(state.started_at + *settings_.notice_after);
    }
  }
  return nearest;
}

std::vector<DueTest> Scheduler::due(std::uint64_t now) {
  std::vector<DueTest> due;
  for (auto& state : workers_) {
    if (!state.running) {
      continue;
    }
    // Guards the subtraction against a clock reading earlier than the start.
    const std::uint64_t elapsed = now > state.started_at ? now - state.started_at : 0;
    // A stop wins over a notice in the same call and sets no flag, so it repeats on every call
    // until the worker is lost; a notice is marked so it comes once.
    if (state.limit && elapsed >= *state.limit) {
      due.push_back(DueTest{state.id, state.held.front(), elapsed, DueTest::Kind::stop});
    } else if (settings_.notice_after && !state.noticed && elapsed >= *settings_.notice_after) {
      state.noticed = true;
      due.push_back(DueTest{state.id, state.held.front(), elapsed, DueTest::Kind::notice});
    }
  }
  return due;
}

// Once stopped, pending tests are left unrun, but tests still held keep the run open until they
// finish or their workers are lost.
bool Scheduler::done() const { return in_flight() == 0 && (stopped_ || pending_.empty()); }

}  // namespace hwsuite
