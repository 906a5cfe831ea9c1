#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hwsuite/hwsuite.h"

namespace hwsuite::detail {
namespace {

// What each step of a fixture's test does, and what happened.
struct Script {
  const char* set_up = "";  // "throw" or ""
  const char* body = "";
  const char* tear_down = "";
  std::vector<std::string> steps;
};
Script* script = nullptr;

void step(const char* name, const char* action) {
  script->steps.push_back(name);
  if (std::string(action) == "throw") {
    throw std::runtime_error(std::string(name) + " threw");
  }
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

TEST(RunFixture, TearsDownAfterEveryBodyAndKeepsTheFirstFailure) {
  struct Case {
    Script script;
    std::vector<std::string> steps;
    std::string failure;  // empty: passed
  };
  Case cases[] = {
      {{"", "", "", {}}, {"set-up", "body", "tear-down"}, ""},
      {{"", "throw", "", {}}, {"set-up", "body", "tear-down"}, "body threw"},
      {{"", "", "throw", {}}, {"set-up", "body", "tear-down"}, "tear-down threw"},
      {{"", "throw", "throw", {}}, {"set-up", "body", "tear-down"}, "body threw"},
      {{"throw", "", "", {}}, {"set-up"}, "set-up threw"},
  };
  for (Case& c : cases) {
    script = &c.script;
    std::string failure;
    try {
      run_fixture(&set_up, &body, &tear_down);
    } catch (const std::runtime_error& error) {
      failure = error.what();
    }
    EXPECT_EQ(c.script.steps, c.steps) << c.failure;
    EXPECT_EQ(failure, c.failure);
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

// The suite a marker finds: the innermost HW_SUITE before it, in its scope or around it.
constexpr const char* k_outside = hwsuite_suite_(0);
HW_SUITE(unit::outer);
constexpr const char* k_file = hwsuite_suite_(0);
namespace inner {
constexpr const char* k_before = hwsuite_suite_(0);
HW_SUITE(inner);
constexpr const char* k_after = hwsuite_suite_(0);
}  // namespace inner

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
}  // namespace hwsuite::detail
