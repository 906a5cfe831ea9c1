// A test executable whose tests have sections: shared set-up, nesting, sections in loops and
// under conditions, failures and skips in some paths, fixtures and table cases, for the
// process-level tests of which paths run and what the reports show.

#include <hwsuite/hwsuite.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <vector>

HW_SUITE(sections);

// Three levels, the set-up above each section shared by the paths inside it, and a failed
// assertion in one leaf: each run prints the sections it entered.
HW_TEST(nested) {
  std::vector<int> values{1, 2, 3};
  std::printf("run:");
  HW_SECTION("outer") {
    values.push_back(4);
    std::printf(" outer");
    HW_SECTION("middle") {
      values.push_back(5);
      std::printf(" middle");
      HW_SECTION("inner") {
        std::printf(" inner");
        HW_ASSERT_EQ(values.size(), 6u);
        std::printf(" unreachable");
      }
      HW_SECTION("inner passes") {
        std::printf(" inner passes");
        HW_CHECK_EQ(values.size(), 5u);
      }
    }
    HW_SECTION("other middle") {
      std::printf(" other middle");
      HW_CHECK_EQ(values.size(), 4u);
    }
  }
  HW_SECTION("second outer") {
    std::printf(" second outer");
    HW_CHECK_EQ(values.size(), 3u);
  }
  std::printf(" end\n");
}

HW_TEST(every_path_passes) {
  int made = 1;
  HW_SECTION("doubled") {
    made *= 2;
    HW_ASSERT_EQ(made, 2);
  }
  HW_SECTION("tripled") {
    made *= 3;
    HW_ASSERT_EQ(made, 3);
  }
}

// Sections met in a loop and under a condition: each is a path of its own, and the non-fatal
// failures of two of them are both reported, each with its path.
HW_TEST(in_a_loop) {
  static const char* const names[] = {"zero", "one", "two"};
  for (int i = 0; i < 3; ++i) {
    HW_SECTION(names[i]) {
      std::printf("section %s\n", names[i]);
      HW_CHECK(i != 1, "i is ", i);
      if (i == 2) {
        HW_SECTION("odd") { HW_CHECK_EQ(i % 2, 1); }
        HW_SECTION("even") { HW_CHECK_EQ(i % 2, 0); }
      }
    }
  }
}

// A fatal failure ends its own path; the paths after it still run.
HW_TEST(fatal_ends_one_path) {
  HW_SECTION("fails") { HW_FAIL("first path gives up"); }
  HW_SECTION("runs") { std::printf("the second path ran\n"); }
  HW_SECTION("throws") { throw std::runtime_error("thrown in a section"); }
}

struct Counter {
  int value = 0;
  Counter() { std::printf("fixture made\n"); }
  ~Counter() { std::printf("fixture destroyed\n"); }
};

// Each path gets a fixture of its own: a path that found the last one's change fails.
HW_TEST_F(Counter, fresh_fixture_per_path) {
  HW_SECTION("first") {
    HW_ASSERT_EQ(value, 0);
    value = 1;
  }
  HW_SECTION("second") {
    HW_ASSERT_EQ(value, 0);
    value = 2;
  }
}

// One path skips and one passes: the test passes.
HW_TEST(one_path_skips) {
  HW_SECTION("not here") { HW_SKIP("no device"); }
  HW_SECTION("here") { HW_ASSERT(true); }
}

// Every path skips: the test is skipped, with the first reason.
HW_TEST(every_path_skips) {
  HW_SECTION("first") { HW_SKIP("first reason"); }
  HW_SECTION("second") { HW_SKIP("second reason"); }
}

struct Frame {
  const char* name;
  int length;
};
constexpr std::array<Frame, 2> frames{{{"short", 2}, {"long", 9}}};

// A table case's body has sections like any other.
HW_TEST_EACH(frame_sections, frames, frame) {
  HW_SECTION("positive") { HW_CHECK_GT(frame.length, 0); }
  HW_SECTION("short") { HW_CHECK_LT(frame.length, 5); }
}

// A test that should fail, with its failure in a section.
HW_TEST_SHOULD_FAIL(should_fail_in_a_section, "deep") {
  HW_SECTION("a") {
    HW_SECTION("b") { HW_FAIL("deep"); }
  }
}
