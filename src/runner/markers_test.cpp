
#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hwsuite/hwsuite.h"
#include "report/test_outcome.h"
#include "runner/recorder.h"
#include "support/recording_set_aside.h"

namespace hwsuite {
namespace {

HW_SUITE(runner::markers);

using detail::CaseLabel;
using detail::is_suite_name;
using detail::label_of;
using detail::run_fixture;

// What each step of a fixture's test does ("", "throw", "assert" or "skip"), and what ran.
struct Script {
  const char* make = "";
  const char* set_up = "";
  const char* body = "";
  const char* tear_down = "";
  const char* destroy = "";
  std::vector<std::string> steps;
};
Script* script = nullptr;

void step(const char* name, const std::string& action) {
  script->steps.push_back(name);
  if (action == "throw") {
    throw std::runtime_error(std::string(name) + " threw");
  }
  if (action == "assert") {
    HW_ASSERT(action.empty(), name);
  }
  if (action == "skip") {
    HW_SKIP("skipped in the body");
  }
  script->steps.push_back(std::string(name) + " went on");
}

// The steps after the first are handed the object that make() returned; another is noted
// among the steps (a check here would be recorded by the fixture's test, not this one).
int fixture_object = 0;
void step_on(void* test, const char* name, const std::string& action) {
  if (test != &fixture_object) {
    script->steps.push_back(std::string(name) + " on another object");
  }
  step(name, action);
}
void* make() {
  step("make", script->make);
  return &fixture_object;
}
void set_up(void* test) { step_on(test, "set-up", script->set_up); }
void body(void* test) { step_on(test, "body", script->body); }
void tear_down(void* test) { step_on(test, "tear-down", script->tear_down); }
void destroy(void* test) { step_on(test, "destroy", script->destroy); }

struct FixtureCase {
  const char* name;
  Script script;
  std::vector<std::string> steps;
  bool stopped;  // run_fixture left by the harness's stop
  Verdict verdict;
  std::vector<std::string> failures;  // the origin and the message's first line
};

std::vector<FixtureCase> fixture_cases() {
  const std::vector<std::string> all = {
      "make",      "make went on",      "set-up",  "set-up went on", "body", "body went on",
      "tear-down", "tear-down went on", "destroy", "destroy went on"};
  const auto without = [&](std::vector<std::string> left) {
    std::vector<std::string> steps;
    for (const std::string& name : all) {
      if (std::find(left.begin(), left.end(), name) == left.end()) {
        steps.push_back(name);
      }
    }
    return steps;
  };
  return {
      {"every step passes", {}, all, false, Verdict::passed, {}},
      {"the body throws",
       {"", "", "throw", "", "", {}},
       without({"body went on"}),
       true,
       Verdict::failed,
       {"exception: body threw"}},
      {"the body fails an assertion",
       {"", "", "assert", "", "", {}},
       without({"body went on"}),
       true,
       Verdict::failed,
       {"check: action.empty()"}},
      {"the body skips",
       {"", "", "skip", "", "", {}},
       without({"body went on"}),
       true,
       Verdict::skipped,
       {}},
      // A failed SetUp() skips the body; TearDown() and the destructor still run.
      {"set-up fails an assertion",
       {"", "assert", "", "", "", {}},
       without({"set-up went on", "body", "body went on"}),
       true,
       Verdict::failed,
       {"check: action.empty()"}},
      {"set-up throws",
       {"", "throw", "", "", "", {}},
       without({"set-up went on", "body", "body went on"}),
       true,
       Verdict::failed,
       {"exception: set-up threw"}},
      {"set-up skips",
       {"", "skip", "", "", "", {}},
       without({"set-up went on", "body", "body went on"}),
       true,
       Verdict::skipped,
       {}},
      // A failed check in the constructor lets it finish: its destructor runs, nothing else.
      {"the constructor fails a check",
       {"assert", "", "", "", "", {}},
       {"make", "make went on", "destroy", "destroy went on"},
       true,
       Verdict::failed,
       {"check: action.empty()"}},
      // An exception that leaves the constructor leaves no fixture to destroy.
      {"the constructor throws",
       {"throw", "", "", "", "", {}},
       {"make"},
       true,
       Verdict::failed,
       {"exception: make threw"}},
      // A failed check ends TearDown() as it ends a body; the destructor still runs.
      {"tear-down fails an assertion",
       {"", "", "", "assert", "", {}},
       without({"tear-down went on"}),
       false,
       Verdict::failed,
       {"check: action.empty()"}},
      // A failed check in the destructor is recorded, and the destructor goes on.
      {"the destructor fails a check",
       {"", "", "", "", "assert", {}},
       all,
       false,
       Verdict::failed,
       {"check: action.empty()"}},
      {"the destructor throws",
       {"", "", "", "", "throw", {}},
       without({"destroy went on"}),
       false,
       Verdict::failed,
       {"exception: destroy threw"}},
      {"the body throws, then the destructor fails a check",
       {"", "", "throw", "", "assert", {}},
       without({"body went on"}),
       true,
       Verdict::failed,
       {"exception: body threw", "check: action.empty()"}},
      {"the body skips, then tear-down throws",
       {"", "", "skip", "throw", "", {}},
       without({"body went on", "tear-down went on"}),
       true,
       Verdict::failed,
       {"exception: tear-down threw"}},
  };
}

HW_TEST_EACH(run_fixture_calls_the_steps_as_google_test_does_and_records_each_failure_in_turn,
             fixture_cases, c) {
  const detail::FixtureSteps steps = {&make,    &set_up, &body,  &tear_down,
                                      &destroy, nullptr, nullptr};
  Script run = c.script;
  script = &run;
  bool stopped = false;
  TestOutcome outcome;
  {
    // The fixture's test records on a recording of its own, as the harness runs it.
    const RecordingSetAside aside;
    begin_recording();
    try {
      run_fixture(steps);
    } catch (...) {
      stopped = true;
      record_current_exception();
    }
    outcome = end_recording();
  }
  script = nullptr;
  std::vector<std::string> failures;
  for (const FailureRecord& failure : outcome.failures) {
    const std::string origin = failure.origin == FailureOrigin::check ? "check" : "exception";
    failures.push_back(origin + ": " + failure.message.substr(0, failure.message.find('\n')));
  }
  HW_CHECK_EQ(run.steps, c.steps);
  HW_CHECK_EQ(stopped, c.stopped);
  HW_CHECK_EQ(outcome.verdict, c.verdict);
  HW_CHECK_EQ(failures, c.failures);
}

HW_TEST(label_of_is_the_text_of_a_name_member_else_none) {
  struct Pointer {
    const char* name;
  };
  struct Array {
    char name[8];
  };
  struct Owned {
    std::string name;
  };
  struct View {
    std::string_view name;
  };
  struct Number {
    int name;
  };
  struct Nameless {
    int value;
  };
  const auto text = [](CaseLabel label) {
    return label.data == nullptr ? std::string("(none)") : std::string(label.data, label.size);
  };
  HW_CHECK_EQ(text(label_of(Pointer{"http"})), "http");
  HW_CHECK_EQ(text(label_of(Pointer{nullptr})), "(none)");
  HW_CHECK_EQ(text(label_of(Array{"high"})), "high");
  HW_CHECK_EQ(text(label_of(Owned{"a longer name than fits in place"})),
              "a longer name than fits in place");
  HW_CHECK_EQ(text(label_of(View{std::string_view("zero\0nul", 9)})), std::string("zero\0nul", 9));
  HW_CHECK_EQ(text(label_of(Number{3})), "(none)");
  HW_CHECK_EQ(text(label_of(Nameless{3})), "(none)");
}

HW_TEST(type_label_is_each_type_as_written_split_at_the_commas_outside_brackets) {
  const char* const types = "int, std::map<int, std::pair<int, long>>, long long, F(int, int)";
  const std::vector<std::string> expected = {"int", "std::map<int, std::pair<int, long>>",
                                             "long long", "F(int, int)"};
  for (unsigned long i = 0; i < expected.size(); ++i) {
    const CaseLabel label = detail::type_label(types, i);
    HW_ASSERT_NE(label.data, nullptr, i);
    HW_CHECK_EQ(std::string(label.data, label.size), expected[i]);
  }
}

// A test's name as text: printable UTF-8 that CTest's lists can carry.
static_assert(detail::is_test_text("Users can disable default -v/--version") &&
              detail::is_test_text("na\xC3\xAFve \xE2\x80\x94 \xF0\x9F\x98\x80 100% {x} \\ 'q'"));
static_assert(!detail::is_test_text("") && !detail::is_test_text("a [tag]") &&
              !detail::is_test_text("a]") && !detail::is_test_text("one; two") &&
              !detail::is_test_text("tab\there") && !detail::is_test_text("del\x7F") &&
              !detail::is_test_text("\xFF") && !detail::is_test_text("\xC3") &&
              !detail::is_test_text("\xC0\x80") && !detail::is_test_text("\xE2\x80"));

// Where a function is, from its full name as g++ and clang write it.
static_assert(detail::in_anonymous_namespace("constexpr const char* {anonymous}::f()") &&
              detail::in_anonymous_namespace("const char *a::(anonymous namespace)::f()") &&
              !detail::in_anonymous_namespace("constexpr const char* anonymous::f()") &&
              !detail::in_anonymous_namespace("constexpr const char* f()"));
static_assert(
    detail::declared_within("const char* {anonymous}::n::g()", "const char* {anonymous}::f()") &&
    detail::declared_within("const char* {anonymous}::g()", "const char* {anonymous}::f()") &&
    !detail::declared_within("const char* g()", "const char* {anonymous}::f()") &&
    !detail::declared_within("const char* n::{anonymous}::g()", "const char* {anonymous}::f()") &&
    !detail::declared_within("const char* {anonymous}::g()", "const char* f()"));

constexpr bool same(const char* a, const char* b) {
  return std::char_traits<char>::compare(a, b, std::char_traits<char>::length(a) + 1) == 0;
}
static_assert(is_suite_name("ring") && is_suite_name("codec::ini") && is_suite_name("_a1::b2"));
static_assert(!is_suite_name("") && !is_suite_name("1ring") && !is_suite_name("codec:ini") &&
              !is_suite_name("codec::") && !is_suite_name("::codec") &&
              !is_suite_name("codec :: ini") && !is_suite_name("\"ring\""));

}  // namespace

// The suite a marker finds: the innermost HW_SUITE before it, in its scope or around it. These
// markers sit in a namespace of their own: this file's tests are in the anonymous namespace
// above, whose suite only its own markers see. A constant named as a marker's test, with the
// suite the marker would find.
namespace suite_lookup {
namespace {
#define SUITE_HERE(name)       \
  HWSUITE_ONCE_(name)          \
  constexpr const char* name = \
      detail::marker_suite(hwsuite_anonymous_suite_(0), &HWSUITE_WHERE_(name), hwsuite_suite_(0))
SUITE_HERE(k_outside);
HW_SUITE(unit::outer);
SUITE_HERE(k_file);
namespace inner {
SUITE_HERE(k_before);
HW_SUITE(inner);
SUITE_HERE(k_after);
}  // namespace inner

static_assert(same(k_outside, "") && same(k_file, "unit::outer") &&
              same(inner::k_before, "unit::outer") && same(inner::k_after, "inner"));
}  // namespace
}  // namespace suite_lookup
}  // namespace hwsuite
