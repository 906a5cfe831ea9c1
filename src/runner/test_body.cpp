#include "runner/test_body.h"

#include <time.h>

#include <algorithm>
#include <exception>
#include <vector>

#include "base/system.h"
#include "hwsuite/hwsuite.h"
#include "runner/recorder.h"

namespace hwsuite {

namespace {

// What a benchmark's Bencher carries.
struct BenchState {
  bool measure = false;
  std::optional<BenchFigures> figures;
};

constexpr std::uint64_t k_sample_nanoseconds = 1'000'000;  // one sample lasts about 1 ms
constexpr std::size_t k_samples_per_round = 50;            // a round is about 50 ms
constexpr std::uint64_t k_time_budget = 3'000'000'000;     // at most about 3 s per benchmark
constexpr std::uint64_t k_minimum_time = 200'000'000;      // at least about 200 ms

// Repeats `body` until the time per iteration is stable: rounds of samples, each sample long
// enough for the clock, until the median of all samples so far moves by 1 % or less from one
// round to the next, or the time budget is spent.
BenchFigures measure_body(void (*repeat)(void*, unsigned long long), void* body) {
  const std::uint64_t start = monotonic_nanoseconds();
  unsigned long long iterations = 1;
  for (;;) {
    const std::uint64_t before = monotonic_nanoseconds();
    repeat(body, iterations);
    const std::uint64_t took = monotonic_nanoseconds() - before;
    if (took >= k_sample_nanoseconds || iterations >= (1ull << 40) ||
        monotonic_nanoseconds() - start >= k_time_budget / 4) {
      break;
    }
    iterations *=
        took == 0 ? 16 : std::min<unsigned long long>(16, k_sample_nanoseconds / took + 1);
  }
  std::vector<double> per_iteration;
  std::optional<BenchFigures> previous;
  for (;;) {
    for (std::size_t i = 0; i < k_samples_per_round; ++i) {
      const std::uint64_t before = monotonic_nanoseconds();
      repeat(body, iterations);
      per_iteration.push_back(static_cast<double>(monotonic_nanoseconds() - before) /
                              static_cast<double>(iterations));
    }
    const BenchFigures figures = summarise_samples(per_iteration);
    const std::uint64_t spent = monotonic_nanoseconds() - start;
    if (spent >= k_time_budget) {
      return figures;
    }
    if (previous && spent >= k_minimum_time) {
      const auto a = static_cast<double>(previous->median_ps);
      const auto b = static_cast<double>(figures.median_ps);
      if (std::max(a, b) - std::min(a, b) <= 0.01 * std::max(a, b)) {
        return figures;
      }
    }
    previous = figures;
  }
}

// Runs the body with the recorder on; what it recorded, and what left it.
TestOutcome record_body(const TestCase& test, BenchState& state) {
  begin_recording();
  try {
    if (test.benchmark) {
      Bencher bencher(&state);
      test.bench(bencher);
    } else {
      test.run_test();
    }
  } catch (...) {
    record_current_exception();
  }
  return end_recording();
}

// True when one of the failures' own messages contains `expected`.
bool any_message_contains(const TestOutcome& outcome, std::string_view expected) {
  for (const FailureRecord& failure : outcome.failures) {
    if (failure.message.find(expected) != std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

namespace {

double median_of_sorted(const std::vector<double>& sorted) {
  const std::size_t n = sorted.size();
  return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

}  // namespace

BenchFigures summarise_samples(std::vector<double> per_iteration) {
  if (per_iteration.empty()) {
    return BenchFigures{};
  }
  std::sort(per_iteration.begin(), per_iteration.end());
  const double median = median_of_sorted(per_iteration);
  for (double& sample : per_iteration) {
    sample = sample > median ? sample - median : median - sample;
  }
  std::sort(per_iteration.begin(), per_iteration.end());
  const double deviation = median_of_sorted(per_iteration);
  return BenchFigures{static_cast<std::uint64_t>(median * 1000 + 0.5),
                      static_cast<std::uint64_t>(deviation * 1000 + 0.5)};
}

void Bencher::measure(void (*repeat)(void*, unsigned long long), void* body) {
  auto& state = *static_cast<BenchState*>(state_);
  if (!state.measure) {
    repeat(body, 1);
    return;
  }
  state.figures = measure_body(repeat, body);
}

BodyOutcome run_test_body(const TestCase& test, bool measure) {
  BenchState state;
  state.measure = measure && test.benchmark;
  BodyOutcome body;
  body.outcome = record_body(test, state);
  TestOutcome& outcome = body.outcome;
  if (!test.should_fail || outcome.verdict == Verdict::skipped) {
    if (outcome.verdict == Verdict::passed && state.measure) {
      body.bench = state.figures.value_or(BenchFigures{});
    }
    return body;
  }
  if (outcome.verdict == Verdict::passed) {
    outcome.verdict = Verdict::failed;
    outcome.reason = "the test did not fail, and it should have";
    return body;
  }
  if (test.expected_message && !any_message_contains(outcome, *test.expected_message)) {
    const std::string failure = failure_message(outcome);
    outcome.reason = "the test failed, but its failure does not contain the expected text\n";
    outcome.reason += "  failure: " + failure + "\n";
    outcome.reason += "  expected text: " + std::string(*test.expected_message);
    outcome.failures.clear();
    return body;
  }
  outcome = TestOutcome{};
  return body;
}

}  // namespace hwsuite
