#include "runner/test_body.h"

#include <time.h>

#include <algorithm>
#include <exception>
#include <vector>

#include "base/system.h"
#include "runner/assertions.h"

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

// The median and the spread (the distance between the 5th and 95th percentile) of one round
// of samples, in nanoseconds per iteration.
BenchFigures summarise(std::vector<double>& per_iteration) {
  std::sort(per_iteration.begin(), per_iteration.end());
  const std::size_t n = per_iteration.size();
  const double median =
      n % 2 == 1 ? per_iteration[n / 2] : (per_iteration[n / 2 - 1] + per_iteration[n / 2]) / 2;
  const double low = per_iteration[n / 20];
  const double high = per_iteration[n - 1 - n / 20];
  return BenchFigures{static_cast<std::uint64_t>(median + 0.5),
                      static_cast<std::uint64_t>(high - low + 0.5)};
}

// Repeats `body` until the time per iteration is stable: rounds of samples, each sample long
// enough for the clock, until two rounds agree on the median within 1 % or the time budget
// is spent.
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
  std::optional<BenchFigures> previous;
  for (;;) {
    std::vector<double> per_iteration;
    per_iteration.reserve(k_samples_per_round);
    for (std::size_t i = 0; i < k_samples_per_round; ++i) {
      const std::uint64_t before = monotonic_nanoseconds();
      repeat(body, iterations);
      per_iteration.push_back(static_cast<double>(monotonic_nanoseconds() - before) /
                              static_cast<double>(iterations));
    }
    const BenchFigures figures = summarise(per_iteration);
    const std::uint64_t spent = monotonic_nanoseconds() - start;
    if (spent >= k_time_budget) {
      return figures;
    }
    if (previous && spent >= k_minimum_time) {
      const auto a = static_cast<double>(previous->median);
      const auto b = static_cast<double>(figures.median);
      if (std::max(a, b) - std::min(a, b) <= 0.01 * std::max(a, b)) {
        return figures;
      }
    }
    previous = figures;
  }
}

// Runs the body; the failure's text, or nothing when the body returned.
std::optional<std::string> failure_of(const TestCase& test, BenchState& state) {
  try {
    if (test.benchmark) {
      Bencher bencher(&state);
      test.bench(bencher);
    } else {
      test.run_test();
    }
  } catch (const TestFailure& failure) {
    return failure.message();
  } catch (const std::exception& exception) {
    return std::string("the test threw an exception: ") + exception.what();
  } catch (...) {
    return std::string("the test threw an exception that is not a std::exception");
  }
  return std::nullopt;
}

}  // namespace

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
  const std::optional<std::string> failure = failure_of(test, state);
  BodyOutcome outcome;
  if (!test.should_fail) {
    outcome.passed = !failure;
    outcome.message = failure.value_or("");
    if (outcome.passed && state.measure) {
      outcome.bench = state.figures.value_or(BenchFigures{});
    }
    return outcome;
  }
  if (!failure) {
    outcome.message = "the test did not fail, and it should have";
    return outcome;
  }
  if (test.expected_message && failure->find(*test.expected_message) == std::string::npos) {
    outcome.message = "the test failed, but its failure does not contain the expected text\n";
    outcome.message += "  failure: " + *failure + "\n";
    outcome.message += "  expected text: " + std::string(*test.expected_message);
    return outcome;
  }
  outcome.passed = true;
  return outcome;
}

}  // namespace hwsuite
