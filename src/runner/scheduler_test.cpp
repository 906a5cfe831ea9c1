#include "runner/scheduler.h"

#include <gtest/gtest.h>

#include <vector>

namespace hwsuite {
namespace {

using Tests = std::vector<std::size_t>;

Tests first_tests(std::size_t count) {
  Tests tests;
  for (std::size_t i = 0; i < count; ++i) {
    tests.push_back(i);
  }
  return tests;
}

// Starts and finishes, in order, every test `worker` holds.
void run_held(Scheduler& scheduler, std::size_t worker, const Tests& batch, bool failed = false) {
  for (const std::size_t test : batch) {
    ASSERT_TRUE(scheduler.started(worker, test, 0, std::nullopt));
    ASSERT_TRUE(scheduler.finished(worker, test, failed));
  }
}

TEST(Scheduler, HandsOutEveryTestOnceInOrderInShrinkingBatches) {
  const Tests tests = first_tests(100);
  Scheduler scheduler(tests, SchedulerSettings{2, 16, false, {}});
  EXPECT_EQ(scheduler.workers_wanted(), 2u);
  const std::size_t a = scheduler.add_worker();
  const std::size_t b = scheduler.add_worker();
  Tests order;
  std::vector<std::size_t> sizes;
  while (!scheduler.done()) {
    for (const std::size_t worker : {a, b}) {
      const Tests batch = scheduler.hand_out(worker);
      sizes.push_back(batch.size());
      order.insert(order.end(), batch.begin(), batch.end());
      run_held(scheduler, worker, batch);
    }
  }
  EXPECT_EQ(order, tests);
  // A quarter of the queue and one, at most 16, so fewer as the queue empties, down to one.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{16, 16, 16, 14, 10, 8, 6, 4, 3, 2, 2, 1, 1, 1}));
  EXPECT_EQ(scheduler.workers_wanted(), 0u);
}

TEST(Scheduler, AWorkerHoldsNoMoreThanItsDepthUntilItFinishesSome) {
  const Tests tests = first_tests(10);
  Scheduler scheduler(tests, SchedulerSettings{1, 3, false, {}});
  const std::size_t worker = scheduler.add_worker();
  EXPECT_EQ(scheduler.hand_out(worker), (Tests{0, 1, 2}));
  EXPECT_EQ(scheduler.hand_out(worker), Tests{});
  ASSERT_TRUE(scheduler.started(worker, 0, 0, std::nullopt));
  ASSERT_TRUE(scheduler.finished(worker, 0, false));
  EXPECT_EQ(scheduler.hand_out(worker), (Tests{3}));
}

TEST(Scheduler, WantsNoMoreWorkersThanTestsLeft) {
  const Tests tests = first_tests(3);
  Scheduler scheduler(tests, SchedulerSettings{8, 16, false, {}});
  EXPECT_EQ(scheduler.workers_wanted(), 3u);
  const Tests none;
  Scheduler empty(none, SchedulerSettings{8, 16, false, {}});
  EXPECT_EQ(empty.workers_wanted(), 0u);
  EXPECT_TRUE(empty.done());
}

TEST(Scheduler, FailFastHandsOneTestAtATimeAndStopsAfterAnyFailure) {
  const Tests tests = first_tests(6);
  Scheduler scheduler(tests, SchedulerSettings{2, 16, true, {}});
  const std::size_t a = scheduler.add_worker();
  const std::size_t b = scheduler.add_worker();
  EXPECT_EQ(scheduler.hand_out(a), (Tests{0}));
  EXPECT_EQ(scheduler.hand_out(b), (Tests{1}));
  ASSERT_TRUE(scheduler.started(a, 0, 0, std::nullopt));
  ASSERT_TRUE(scheduler.started(b, 1, 0, std::nullopt));
  // An ordinary failed test (no crash) stops the run; the test still running may finish.
  ASSERT_TRUE(scheduler.finished(a, 0, true));
  EXPECT_TRUE(scheduler.stopped());
  EXPECT_EQ(scheduler.hand_out(a), Tests{});
  EXPECT_FALSE(scheduler.done());
  EXPECT_EQ(scheduler.workers_wanted(), 0u);
  ASSERT_TRUE(scheduler.finished(b, 1, false));
  EXPECT_TRUE(scheduler.done());
  EXPECT_EQ(scheduler.pending(), 4u);
}

TEST(Scheduler, FailFastStopsAfterALostWorker) {
  const Tests tests = first_tests(3);
  Scheduler scheduler(tests, SchedulerSettings{1, 16, true, {}});
  const std::size_t worker = scheduler.add_worker();
  scheduler.hand_out(worker);
  ASSERT_TRUE(scheduler.started(worker, 0, 10, std::nullopt));
  EXPECT_EQ(scheduler.worker_lost(worker, 15).running, std::optional<std::size_t>(0));
  EXPECT_TRUE(scheduler.done());
}

TEST(Scheduler, ALostWorkerFailsItsRunningTestAndRequeuesTheRestFirst) {
  const Tests tests = first_tests(8);
  Scheduler scheduler(tests, SchedulerSettings{1, 4, false, {}});
  const std::size_t worker = scheduler.add_worker();
  ASSERT_EQ(scheduler.hand_out(worker), (Tests{0, 1, 2, 3}));
  ASSERT_TRUE(scheduler.started(worker, 0, 100, std::nullopt));
  ASSERT_TRUE(scheduler.finished(worker, 0, false));
  ASSERT_TRUE(scheduler.started(worker, 1, 200, std::nullopt));
  const LostWorker lost = scheduler.worker_lost(worker, 1'200);
  EXPECT_EQ(lost.running, std::optional<std::size_t>(1));
  EXPECT_EQ(lost.elapsed, 1'000u);
  EXPECT_EQ(scheduler.worker_count(), 0u);
  const std::size_t next = scheduler.add_worker();
  EXPECT_NE(next, worker);
  EXPECT_EQ(scheduler.hand_out(next), (Tests{2, 3, 4, 5}));
}

TEST(Scheduler, AWorkerLostBetweenTestsBlamesNoTest) {
  const Tests tests = first_tests(8);
  Scheduler scheduler(tests, SchedulerSettings{1, 4, false, {}});
  const std::size_t worker = scheduler.add_worker();
  ASSERT_EQ(scheduler.hand_out(worker), (Tests{0, 1, 2, 3}));
  run_held(scheduler, worker, Tests{0});
  EXPECT_EQ(scheduler.worker_lost(worker, 0).running, std::nullopt);
  EXPECT_EQ(scheduler.pending(), 7u);
}

TEST(Scheduler, AWorkerLostBeforeItsFirstTestBlamesThatTestSoTheRunEnds) {
  const Tests tests = first_tests(2);
  Scheduler scheduler(tests, SchedulerSettings{1, 4, false, {}});
  for (std::size_t expected = 0; expected < 2; ++expected) {
    const std::size_t worker = scheduler.add_worker();
    scheduler.hand_out(worker);
    const LostWorker lost = scheduler.worker_lost(worker, 50);
    EXPECT_EQ(lost.running, std::optional<std::size_t>(expected));
    EXPECT_EQ(lost.elapsed, 0u);
  }
  EXPECT_TRUE(scheduler.done());
}

TEST(Scheduler, RefusesRecordsOutOfOrder) {
  const Tests tests = first_tests(3);
  Scheduler scheduler(tests, SchedulerSettings{1, 4, false, {}});
  const std::size_t worker = scheduler.add_worker();
  scheduler.hand_out(worker);
  EXPECT_FALSE(scheduler.started(worker, 1, 0, std::nullopt));
  EXPECT_FALSE(scheduler.finished(worker, 0, false));  // not started
  EXPECT_FALSE(scheduler.started(worker + 1, 0, 0, std::nullopt));
  ASSERT_TRUE(scheduler.started(worker, 0, 0, std::nullopt));
  EXPECT_FALSE(scheduler.started(worker, 0, 0, std::nullopt));
  EXPECT_FALSE(scheduler.finished(worker, 1, false));
}

TEST(Scheduler, DeadlinesFollowTheRunningTestsAndAStopRepeatsUntilTheWorkerIsLost) {
  const Tests tests = first_tests(4);
  Scheduler scheduler(tests, SchedulerSettings{2, 1, false, 1'000});
  const std::size_t a = scheduler.add_worker();
  const std::size_t b = scheduler.add_worker();
  scheduler.hand_out(a);
  scheduler.hand_out(b);
  EXPECT_EQ(scheduler.nearest_deadline(), std::nullopt);  // nothing runs yet
  ASSERT_TRUE(scheduler.started(a, 0, 100, 5'000));
  ASSERT_TRUE(scheduler.started(b, 1, 300, std::nullopt));
  EXPECT_EQ(scheduler.nearest_deadline(), std::optional<std::uint64_t>(1'100));
  EXPECT_TRUE(scheduler.due(1'099).empty());

  std::vector<DueTest> due = scheduler.due(1'200);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ((std::tuple{due[0].worker, due[0].test, due[0].elapsed, due[0].kind}),
            (std::tuple{a, std::size_t{0}, std::uint64_t{1'100}, DueTest::Kind::notice}));
  // The notice is given once; b's comes at 1'300, a's stop at 5'100.
  EXPECT_EQ(scheduler.nearest_deadline(), std::optional<std::uint64_t>(1'300));
  due = scheduler.due(1'300);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].test, 1u);
  EXPECT_EQ(scheduler.nearest_deadline(), std::optional<std::uint64_t>(5'100));
  for (int look = 0; look < 2; ++look) {
    due = scheduler.due(6'000);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ((std::tuple{due[0].test, due[0].elapsed, due[0].kind}),
              (std::tuple{std::size_t{0}, std::uint64_t{5'900}, DueTest::Kind::stop}));
  }
  EXPECT_EQ(scheduler.worker_lost(a, 6'000).running, std::optional<std::size_t>(0));
  EXPECT_EQ(scheduler.nearest_deadline(), std::nullopt);

  // A new test starts with its own clock and its own notice.
  ASSERT_TRUE(scheduler.finished(b, 1, false));
  scheduler.hand_out(b);
  ASSERT_TRUE(scheduler.started(b, 2, 7'000, std::nullopt));
  EXPECT_EQ(scheduler.nearest_deadline(), std::optional<std::uint64_t>(8'000));
}

TEST(Scheduler, StopHandsOutNothingMore) {
  const Tests tests = first_tests(5);
  Scheduler scheduler(tests, SchedulerSettings{1, 2, false, {}});
  const std::size_t worker = scheduler.add_worker();
  scheduler.hand_out(worker);
  scheduler.stop();
  EXPECT_EQ(scheduler.hand_out(worker), Tests{});
  EXPECT_FALSE(scheduler.done());
  EXPECT_EQ(scheduler.worker_lost(worker, 0).running, std::optional<std::size_t>(0));
  EXPECT_TRUE(scheduler.done());
}

TEST(Scheduler, RunsAnyListOfTestsItIsGiven) {
  const Tests shard{7, 3, 11};
  Scheduler scheduler(shard, SchedulerSettings{1, 16, false, {}});
  const std::size_t worker = scheduler.add_worker();
  Tests order;
  while (!scheduler.done()) {
    const Tests batch = scheduler.hand_out(worker);
    order.insert(order.end(), batch.begin(), batch.end());
    run_held(scheduler, worker, batch);
  }
  EXPECT_EQ(order, shard);
}

}  // namespace
}  // namespace hwsuite
