// Running a fixture's test: its suite's set-up once per process, then construction, SetUp(),
// body, TearDown() and destruction, each failure recorded in turn; and the suites' tear-downs
// when the process has run its tests.

#include "runner/fixture.h"

#include <vector>

#include "hwsuite/hwsuite.h"
#include "runner/recorder.h"

namespace hwsuite {

namespace {

// A fixture whose suite set-up ran in this process, and whether it succeeded.
struct SuiteState {
  void (*set_up)();
  void (*tear_down)();
  bool ready;
};

// Made on first use: nothing runs at start-up.
std::vector<SuiteState>& suites() {
  static std::vector<SuiteState> state;
  return state;
}

// Runs `step` on the test's recording; false when it failed a fatal check or threw.
template <typename Step>
bool run_step(const Step& step) {
  const std::size_t before = fatal_failures_recorded();
  try {
    step();
  } catch (...) {
    record_current_exception();
    return false;
  }
  return fatal_failures_recorded() == before;
}

// SetUpTestSuite() of the fixture of `steps` before its first test in this process; false
// when it failed (then, or for an earlier test).
bool suite_ready(const detail::FixtureSteps& steps) {
  if (steps.set_up_suite == nullptr && steps.tear_down_suite == nullptr) {
    return true;
  }
  for (const SuiteState& suite : suites()) {
    if (suite.set_up == steps.set_up_suite && suite.tear_down == steps.tear_down_suite) {
      if (!suite.ready) {
        FailureRecord failure;
        failure.origin = FailureOrigin::message;
        failure.message =
            "the fixture's SetUpTestSuite() failed in this process, before an "
            "earlier test";
        failure.fatal = true;
        static_cast<void>(record_failure(std::move(failure)));
      }
      return suite.ready;
    }
  }
  suites().push_back(SuiteState{steps.set_up_suite, steps.tear_down_suite, true});
  if (steps.set_up_suite != nullptr) {
    const std::size_t index = suites().size() - 1;
    suites()[index].ready = run_step(steps.set_up_suite);
  }
  return suites().back().ready;
}

}  // namespace

namespace detail {

void run_fixture(const FixtureSteps& steps) {
  if (!suite_ready(steps)) {
    throw TestStop();
  }
  void* test = nullptr;
  const std::size_t before = fatal_failures_recorded();
  {
    // A fatal check cannot end a constructor without skipping its destructor: it is recorded
    // and the constructor goes on. An exception that leaves the constructor leaves the test.
    const ChecksGoOn go_on;
    test = steps.make();
  }
  bool stopped = fatal_failures_recorded() != before;
  if (!stopped) {
    stopped = !run_step([&] { steps.set_up(test); });
    if (!stopped) {
      stopped = !run_step([&] { steps.body(test); });
    }
    // TearDown() is a member function: a fatal check ends it, as it ends a body.
    static_cast<void>(run_step([&] { steps.tear_down(test); }));
  }
  {
    // The destructor runs to its end: a failed check in it is recorded, and so is an exception
    // that leaves it.
    const ChecksGoOn go_on;
    try {
      steps.destroy(test);
    } catch (...) {
      record_current_exception();
    }
  }
  if (stopped) {
    throw TestStop();  // the failure, or the skip, is recorded
  }
}

}  // namespace detail

std::optional<TestOutcome> tear_down_test_suites() {
  std::vector<SuiteState>& ran = suites();
  if (ran.empty()) {
    return std::nullopt;
  }
  begin_recording();
  for (auto suite = ran.rbegin(); suite != ran.rend(); ++suite) {
    if (suite->tear_down != nullptr) {
      static_cast<void>(run_step(suite->tear_down));
    }
  }
  ran.clear();
  TestOutcome outcome = end_recording();
  if (outcome.verdict != Verdict::failed) {
    return std::nullopt;
  }
  return outcome;
}

}  // namespace hwsuite
