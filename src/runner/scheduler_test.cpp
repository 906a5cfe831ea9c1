/*
 * Drives Scheduler only through its public calls, acting as the executor: adding workers, taking
 * batches, reporting starts, finishes and lost workers, and reading due tests at chosen times.
 * run_held stands for a worker that runs its whole batch in order at time 0 with no stop limit.
 * The cases cover handing out order and batch sizes, the depth limit, the wanted worker count,
 * fail-fast, blame and requeueing for lost workers, refused out-of-order reports, deadlines and an
 * explicit stop.
 */
#include "runner/scheduler.h"

#include <tuple>
#include <vector>

#include "hwsuite/hwsuite.h"

namespace hwsuite {
namespace {

HW_SUITE(runner::scheduler);

using Tests = std::vector<std::size_t>;

// Indices 0 to count - 1, so each test's value is also its place in the queue.
Tests first_tests(std::size_t count) {
  Tests tests;
  for (std::size_t i = 0; i < count; ++i) {
    tests.push_back(i);
  }
  return tests;
}

// Starts and finishes, in order, every test `worker` holds.
void run_held(Scheduler& scheduler, std::size_t worker, const Tests& batch, bool failed = false) {
  // No stop limit and a time of 0, so no deadline ever comes due for these tests.
  for (const std::size_t test : batch) {
    HW_ASSERT(scheduler.started(worker, test, 0, std::nullopt));
    HW_ASSERT(scheduler.finished(worker, test, failed));
  }
}

HW_TEST(hands_out_every_test_once_in_order_in_shrinking_batches) {
  const Tests tests = first_tests(100);
  Scheduler scheduler(tests, SchedulerSettings{2, 16, false, {}});
  HW_CHECK_EQ(scheduler.workers_wanted(), 2u);
  const std::size_t a = scheduler.add_worker();
  const std::size_t b = scheduler.add_worker();
  Tests order;
  std::vector<std::size_t> sizes;
  // Each pass lets a, then b, take a batch and run it fully, so each batch is sized from the
  // pending count alone.
  while (!scheduler.done()) {
    for (const std::size_t worker : {a, b}) {
      const Tests batch = scheduler.hand_out(worker);
      sizes.push_back(batch.size());
      order.insert(order.end(), batch.begin(), batch.end());
      run_held(scheduler, worker, batch);
    }
  }
  // Order holds because batches come off the front of the queue; with 2 workers the sizes below
  // follow pending / 4 + 1, e.g. 52 pending gives 14 and 38 gives 10.
  HW_CHECK_EQ(order, tests);
  // A quarter of the queue and one, at most 16, so fewer as the queue empties, down to one.
  HW_CHECK_EQ(sizes, (std::vector<std::size_t>{16, 16, 16, 14, 10, 8, 6, 4, 3, 2, 2, 1, 1, 1}));
  // Nothing pending and nothing held, so no worker is wanted.
  HW_CHECK_EQ(scheduler.workers_wanted(), 0u);
}

HW_TEST(a_worker_holds_no_more_than_its_depth_until_it_finishes_some) {
  const Tests tests = first_tests(10);
  Scheduler scheduler(tests, SchedulerSettings{1, 3, false, {}});
  const std::size_t worker = scheduler.add_worker();
  // 10 pending gives 10 / 2 + 1 = 6, capped at the depth of 3.
  HW_CHECK_EQ(scheduler.hand_out(worker), (Tests{0, 1, 2}));
  // The worker already holds 3, its limit, so it gets nothing.
  HW_CHECK_EQ(scheduler.hand_out(worker), Tests{});
  HW_ASSERT(scheduler.started(worker, 0, 0, std::nullopt));
  HW_ASSERT(scheduler.finished(worker, 0, false));
  // Holding 2 after one finished, it gets one more to reach 3 again.
  HW_CHECK_EQ(scheduler.hand_out(worker), (Tests{3}));
}

HW_TEST(wants_no_more_workers_than_tests_left) {
  const Tests tests = first_tests(3);
  Scheduler scheduler(tests, SchedulerSettings{8, 16, false, {}});
  HW_CHECK_EQ(scheduler.workers_wanted(), 3u);
  const Tests none;
  Scheduler empty(none, SchedulerSettings{8, 16, false, {}});
  HW_CHECK_EQ(empty.workers_wanted(), 0u);
  // An empty list is done at once: nothing pending and nothing held.
  HW_CHECK(empty.done());
}

HW_TEST(fail_fast_hands_one_test_at_a_time_and_stops_after_any_failure) {
  const Tests tests = first_tests(6);
  Scheduler scheduler(tests, SchedulerSettings{2, 16, true, {}});
  const std::size_t a = scheduler.add_worker();
  const std::size_t b = scheduler.add_worker();
  // fail_fast makes the depth 1, so each worker holds one test.
  HW_CHECK_EQ(scheduler.hand_out(a), (Tests{0}));
  HW_CHECK_EQ(scheduler.hand_out(b), (Tests{1}));
  HW_ASSERT(scheduler.started(a, 0, 0, std::nullopt));
  HW_ASSERT(scheduler.started(b, 1, 0, std::nullopt));
  // An ordinary failed test (no crash) stops the run; the test still running may finish.
  HW_ASSERT(scheduler.finished(a, 0, true));
  HW_CHECK(scheduler.stopped());
  HW_CHECK_EQ(scheduler.hand_out(a), Tests{});
  // b still holds test 1, so the run is not done yet.
  HW_CHECK(!scheduler.done());
  HW_CHECK_EQ(scheduler.workers_wanted(), 0u);
  HW_ASSERT(scheduler.finished(b, 1, false));
  HW_CHECK(scheduler.done());
  // Tests 2 to 5 stay pending and are never handed out.
  HW_CHECK_EQ(scheduler.pending(), 4u);
}

HW_TEST(fail_fast_stops_after_a_lost_worker) {
  const Tests tests = first_tests(3);
  Scheduler scheduler(tests, SchedulerSettings{1, 16, true, {}});
  const std::size_t worker = scheduler.add_worker();
  scheduler.hand_out(worker);
  HW_ASSERT(scheduler.started(worker, 0, 10, std::nullopt));
  HW_CHECK_EQ(scheduler.worker_lost(worker, 15).running, std::optional<std::size_t>(0));
  // Tests 1 and 2 remain pending, but the stop and an empty worker list make the run done.
  HW_CHECK(scheduler.done());
}

HW_TEST(a_lost_worker_fails_its_running_test_and_requeues_the_rest_first) {
  const Tests tests = first_tests(8);
  Scheduler scheduler(tests, SchedulerSettings{1, 4, false, {}});
  const std::size_t worker = scheduler.add_worker();
  // 8 pending gives 8 / 2 + 1 = 5, capped at 4.
  HW_ASSERT_EQ(scheduler.hand_out(worker), (Tests{0, 1, 2, 3}));
  HW_ASSERT(scheduler.started(worker, 0, 100, std::nullopt));
  HW_ASSERT(scheduler.finished(worker, 0, false));
  HW_ASSERT(scheduler.started(worker, 1, 200, std::nullopt));
  const LostWorker lost = scheduler.worker_lost(worker, 1'200);
  HW_CHECK_EQ(lost.running, std::optional<std::size_t>(1));
  // Test 1 started at 200 and the worker was lost at 1'200.
  HW_CHECK_EQ(lost.elapsed, 1'000u);
  HW_CHECK_EQ(scheduler.worker_count(), 0u);
  const std::size_t next = scheduler.add_worker();
  HW_CHECK_NE(next, worker);
  // Tests 2 and 3 went back ahead of 4 and 5; 6 pending gives a depth of 6 / 2 + 1 = 4.
  HW_CHECK_EQ(scheduler.hand_out(next), (Tests{2, 3, 4, 5}));
}

HW_TEST(a_worker_lost_between_tests_blames_no_test) {
  const Tests tests = first_tests(8);
  Scheduler scheduler(tests, SchedulerSettings{1, 4, false, {}});
  const std::size_t worker = scheduler.add_worker();
  HW_ASSERT_EQ(scheduler.hand_out(worker), (Tests{0, 1, 2, 3}));
  run_held(scheduler, worker, Tests{0});
  // It has finished a test and none is running, so no test is blamed.
  HW_CHECK_EQ(scheduler.worker_lost(worker, 0).running, std::nullopt);
  // Tests 4 to 7, never handed out, plus 1, 2 and 3 handed back.
  HW_CHECK_EQ(scheduler.pending(), 7u);
}

HW_TEST(a_worker_lost_before_its_first_test_blames_that_test_so_the_run_ends) {
  const Tests tests = first_tests(2);
  Scheduler scheduler(tests, SchedulerSettings{1, 4, false, {}});
  for (std::size_t expected = 0; expected < 2; ++expected) {
    const std::size_t worker = scheduler.add_worker();
    // First pass: 2 pending gives depth 2, so it holds {0, 1}; second pass: it holds only {1}.
    scheduler.hand_out(worker);
    // No test started, so the front one is blamed with zero elapsed and the rest go back.
    const LostWorker lost = scheduler.worker_lost(worker, 50);
    HW_CHECK_EQ(lost.running, std::optional<std::size_t>(expected));
    HW_CHECK_EQ(lost.elapsed, 0u);
  }
  HW_CHECK(scheduler.done());
}

HW_TEST(refuses_records_out_of_order) {
  const Tests tests = first_tests(3);
  Scheduler scheduler(tests, SchedulerSettings{1, 4, false, {}});
  const std::size_t worker = scheduler.add_worker();
  scheduler.hand_out(worker);
  // Test 0 is the front, so test 1 may not start first.
  HW_CHECK(!scheduler.started(worker, 1, 0, std::nullopt));
  HW_CHECK(!scheduler.finished(worker, 0, false));  // not started
  HW_CHECK(!scheduler.started(worker + 1, 0, 0, std::nullopt));
  HW_ASSERT(scheduler.started(worker, 0, 0, std::nullopt));
  // A second start while a test runs is refused.
  HW_CHECK(!scheduler.started(worker, 0, 0, std::nullopt));
  // Only the front, test 0, can finish.
  HW_CHECK(!scheduler.finished(worker, 1, false));
}

HW_TEST(deadlines_follow_the_running_tests_and_a_stop_repeats_until_the_worker_is_lost) {
  const Tests tests = first_tests(4);
  Scheduler scheduler(tests, SchedulerSettings{2, 1, false, 1'000});
  const std::size_t a = scheduler.add_worker();
  const std::size_t b = scheduler.add_worker();
  scheduler.hand_out(a);
  scheduler.hand_out(b);
  HW_CHECK_EQ(scheduler.nearest_deadline(), std::nullopt);  // nothing runs yet
  HW_ASSERT(scheduler.started(a, 0, 100, 5'000));
  HW_ASSERT(scheduler.started(b, 1, 300, std::nullopt));
  // Candidates are a's notice at 1'100 and stop at 5'100, and b's notice at 1'300; the earliest
  // wins.
  HW_CHECK_EQ(scheduler.nearest_deadline(), std::optional<std::uint64_t>(1'100));
  // a has run 999, one short of its notice.
  HW_CHECK(scheduler.due(1'099).empty());

  // a has run 1'100, past its notice; b has run only 900.
  std::vector<DueTest> due = scheduler.due(1'200);
  HW_ASSERT_EQ(due.size(), 1u);
  HW_CHECK_EQ((std::tuple{due[0].worker, due[0].test, due[0].elapsed, due[0].kind}),
              (std::tuple{a, std::size_t{0}, std::uint64_t{1'100}, DueTest::Kind::notice}));
  // The notice is given once; b's comes at 1'300, a's stop at 5'100.
  HW_CHECK_EQ(scheduler.nearest_deadline(), std::optional<std::uint64_t>(1'300));
  due = scheduler.due(1'300);
  HW_ASSERT_EQ(due.size(), 1u);
  HW_CHECK_EQ(due[0].test, 1u);
  HW_CHECK_EQ(scheduler.nearest_deadline(), std::optional<std::uint64_t>(5'100));
  // The stop repeats on each look because due marks nothing for it.
  for (int look = 0; look < 2; ++look) {
    due = scheduler.due(6'000);
    HW_ASSERT_EQ(due.size(), 1u);
    // Elapsed is 6'000 - 100; b, already noticed and without a limit, is not reported.
    HW_CHECK_EQ((std::tuple{due[0].test, due[0].elapsed, due[0].kind}),
                (std::tuple{std::size_t{0}, std::uint64_t{5'900}, DueTest::Kind::stop}));
  }
  HW_CHECK_EQ(scheduler.worker_lost(a, 6'000).running, std::optional<std::size_t>(0));
  // Only b runs, already noticed and without a limit, so no deadline is left.
  HW_CHECK_EQ(scheduler.nearest_deadline(), std::nullopt);

  // A new test starts with its own clock and its own notice.
  HW_ASSERT(scheduler.finished(b, 1, false));
  // 2 pending gives depth 1, so b gets test 2.
  scheduler.hand_out(b);
  HW_ASSERT(scheduler.started(b, 2, 7'000, std::nullopt));
  // started clears noticed, so the notice is due at 7'000 + 1'000.
  HW_CHECK_EQ(scheduler.nearest_deadline(), std::optional<std::uint64_t>(8'000));
}

HW_TEST(stop_hands_out_nothing_more) {
  const Tests tests = first_tests(5);
  Scheduler scheduler(tests, SchedulerSettings{1, 2, false, {}});
  const std::size_t worker = scheduler.add_worker();
  // 5 pending gives 5 / 2 + 1 = 3, capped at 2, so it holds {0, 1}.
  scheduler.hand_out(worker);
  scheduler.stop();
  HW_CHECK_EQ(scheduler.hand_out(worker), Tests{});
  // Both held tests keep the run open.
  HW_CHECK(!scheduler.done());
  // Nothing started or completed, so test 0 is blamed; test 1 goes back but is never handed out.
  HW_CHECK_EQ(scheduler.worker_lost(worker, 0).running, std::optional<std::size_t>(0));
  HW_CHECK(scheduler.done());
}

HW_TEST(runs_any_list_of_tests_it_is_given) {
  const Tests shard{7, 3, 11};
  // Depth gives {7, 3} and then {11}, handed out in the order given.
  Scheduler scheduler(shard, SchedulerSettings{1, 16, false, {}});
  const std::size_t worker = scheduler.add_worker();
  Tests order;
  while (!scheduler.done()) {
    const Tests batch = scheduler.hand_out(worker);
    order.insert(order.end(), batch.begin(), batch.end());
    run_held(scheduler, worker, batch);
  }
  HW_CHECK_EQ(order, shard);
}

}  // namespace
}  // namespace hwsuite
