#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hwsuite/hwsuite.h"
#include "report/test_outcome.h"
#include "runner/recorder.h"

namespace hwsuite {
namespace {

using detail::CaseLabel;
using detail::is_suite_name;
using detail::join_name;
using detail::joined_size;
using detail::label_of;
using detail::run_fixture;
using detail::text_length;

// What each step of a fixture's test does ("", "throw", "assert" or "skip"), and what ran.
struct Script {
  const char* set_up = "";
  const char* body = "";
  const char* tear_down = "";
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

int fixture_object = 0;
void* set_up() {
  step("set-up", script->set_up);
  return &fixture_object;
}
void body(void* test) {
  EXPECT_EQ(test, &fixture_object);
  step("body", script->body);
}
void tear_down(void* test) {
  EXPECT_EQ(test, &fixture_object);
  step("tear-down", script->tear_down);
}

TEST(RunFixture, TearsDownAfterEveryBodyAndRecordsEachFailureInTurn) {
  struct Case {
    Script script;
    std::vector<std::string> steps;
    bool stopped;  // run_fixture left by the harness's stop
    Verdict verdict;
    std::vector<std::string> failures;  // the origin and the message's first line
  };
  const std::vector<std::string> all = {"set-up",       "set-up went on", "body",
                                        "body went on", "tear-down",      "tear-down went on"};
  Case cases[] = {
      {{"", "", "", {}}, all, false, Verdict::passed, {}},
      {{"", "throw", "", {}},
       {"set-up", "set-up went on", "body", "tear-down", "tear-down went on"},
       true,
       Verdict::failed,
       {"exception: body threw"}},
      {{"", "assert", "", {}},
       {"set-up", "set-up went on", "body", "tear-down", "tear-down went on"},
       true,
       Verdict::failed,
       {"check: action.empty()"}},
      {{"", "skip", "", {}},
       {"set-up", "set-up went on", "body", "tear-down", "tear-down went on"},
       true,
       Verdict::skipped,
       {}},
      // A failed check in the tear-down is recorded, and the tear-down goes on.
      {{"", "", "assert", {}}, all, false, Verdict::failed, {"check: action.empty()"}},
      {{"", "", "throw", {}},
       {"set-up", "set-up went on", "body", "body went on", "tear-down"},
       false,
       Verdict::failed,
       {"exception: tear-down threw"}},
      {{"", "throw", "assert", {}},
       {"set-up", "set-up went on", "body", "tear-down", "tear-down went on"},
       true,
       Verdict::failed,
       {"exception: body threw", "check: action.empty()"}},
      {{"", "skip", "throw", {}},
       {"set-up", "set-up went on", "body", "tear-down"},
       true,
       Verdict::failed,
       {"exception: tear-down threw"}},
      {{"throw", "", "", {}}, {"set-up"}, true, Verdict::failed, {"exception: set-up threw"}},
      {{"assert", "", "", {}}, {"set-up"}, true, Verdict::failed, {"check: action.empty()"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(std::string(c.script.set_up) + "/" + c.script.body + "/" + c.script.tear_down);
    script = &c.script;
    begin_recording();
    bool stopped = false;
    try {
      run_fixture(&set_up, &body, &tear_down);
    } catch (...) {
      stopped = true;
      record_current_exception();
    }
    const TestOutcome outcome = end_recording();
    std::vector<std::string> failures;
    for (const FailureRecord& failure : outcome.failures) {
      const std::string origin = failure.origin == FailureOrigin::check ? "check" : "exception";
      failures.push_back(origin + ": " + failure.message.substr(0, failure.message.find('\n')));
    }
    EXPECT_EQ(c.script.steps, c.steps);
    EXPECT_EQ(stopped, c.stopped);
    EXPECT_EQ(outcome.verdict, c.verdict);
    EXPECT_EQ(failures, c.failures);
  }
  script = nullptr;
}

TEST(LabelOf, IsTheTextOfANameMemberElseNone) {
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
  EXPECT_EQ(text(label_of(Pointer{"http"})), "http");
  EXPECT_EQ(text(label_of(Pointer{nullptr})), "(none)");
  EXPECT_EQ(text(label_of(Array{"high"})), "high");
  EXPECT_EQ(text(label_of(Owned{"a longer name than fits in place"})),
            "a longer name than fits in place");
  EXPECT_EQ(text(label_of(View{std::string_view("zero\0nul", 9)})), std::string("zero\0nul", 9));
  EXPECT_EQ(text(label_of(Number{3})), "(none)");
  EXPECT_EQ(text(label_of(Nameless{3})), "(none)");
}

// The suite a marker finds: the innermost HW_SUITE before it, in its scope or around it (this
// file's tests are in an anonymous namespace, whose suites only its own markers see). A
// constant named as a marker's test, with the suite the marker would find.
#define SUITE_HERE(name)       \
  HWSUITE_ONCE_(name);         \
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
  return std::char_traits<char>::compare(a, b, text_length(a) + 1) == 0;
}
static_assert(same(k_outside, "") && same(k_file, "unit::outer") &&
              same(inner::k_before, "unit::outer") && same(inner::k_after, "inner"));

static_assert(same(join_name<joined_size("codec::ini", "reads")>("codec::ini", "reads").text,
                   "codec::ini::reads"));
static_assert(same(join_name<joined_size("", "reads")>("", "reads").text, "reads"));
static_assert(is_suite_name("ring") && is_suite_name("codec::ini") && is_suite_name("_a1::b2"));
static_assert(!is_suite_name("") && !is_suite_name("1ring") && !is_suite_name("codec:ini") &&
              !is_suite_name("codec::") && !is_suite_name("::codec") &&
              !is_suite_name("codec :: ini") && !is_suite_name("\"ring\""));

}  // namespace
}  // namespace hwsuite
