#include "runner/section_tracker.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "hwsuite/hwsuite.h"

namespace hwsuite {
namespace {

HW_SUITE(runner::section_tracker);

// Runs `body` as the test runner does, once per path, and returns the sections each run
// entered, each path as it was entered.
class Runs {
 public:
  struct Stop {};  // a fatal failure: unwinds every open section

  std::vector<std::string> of(const std::function<void(Runs&)>& body) {
    tracker_.begin_test();
    std::vector<std::string> runs;
    int most = 50;
    do {
      tracker_.begin_run();
      trace_.clear();
      try {
        body(*this);
      } catch (const Stop&) {
        trace_ += " stop";
      }
      runs.push_back(trace_);
    } while (tracker_.end_run() && --most > 0);
    return runs;
  }

  // A section whose contents are `inside`, left as HW_SECTION's guard leaves it.
  void section(
      const char* name, const std::function<void()>& inside = [] {}, int line = 0) {
    if (!tracker_.enter("file.cpp", line, name)) {
      return;
    }
    struct Leave {
      SectionTracker& tracker;
      ~Leave() { tracker.leave(std::uncaught_exceptions() > 0); }
    } leave{tracker_};
    trace_ += (trace_.empty() ? "" : " ") + tracker_.path();
    inside();
  }

  SectionTracker& tracker() { return tracker_; }

 private:
  SectionTracker tracker_;
  std::string trace_;
};

HW_TEST(body_without_sections_runs_once) {
  Runs runs;
  HW_CHECK_EQ(runs.of([](Runs&) {}), std::vector<std::string>{""});
  HW_CHECK(runs.tracker().empty());
}

HW_TEST(each_leaf_runs_once_from_the_top) {
  Runs runs;
  const auto paths = runs.of([](Runs& r) {
    r.section("a", [&] {
      r.section("a1");
      r.section("a2");
    });
    r.section("b");
  });
  HW_CHECK_EQ(paths,
              (std::vector<std::string>{R"("a" "a" / "a1")", R"("a" "a" / "a2")", R"("b")"}));
}

HW_TEST(sections_in_a_loop_are_known_by_name) {
  Runs runs;
  const char* const names[] = {"x", "y", "x"};
  const auto paths = runs.of([&](Runs& r) {
    for (const char* name : names) {
      r.section(name);
    }
  });
  HW_CHECK_EQ(paths, (std::vector<std::string>{R"("x")", R"("y")"}));
}

HW_TEST(same_name_at_another_line_is_another_section) {
  Runs runs;
  const auto paths = runs.of([](Runs& r) {
    r.section(
        "same", [] {}, 1);
    r.section(
        "same", [] {}, 2);
  });
  HW_CHECK_EQ(paths.size(), 2u);
}

HW_TEST(run_ended_inside_a_section_ends_that_path_alone) {
  // A run that stops in "a" / "a1" (a fatal failure, a skip) has not met "a2" nor "b": both
  // run afterwards, and the path that stopped does not run again.
  Runs runs;
  const auto paths = runs.of([](Runs& r) {
    r.section("a", [&] {
      r.section("a1", [] { throw Runs::Stop(); });
      r.section("a2");
    });
    r.section("b");
  });
  HW_CHECK_EQ(paths,
              (std::vector<std::string>{R"("a" "a" / "a1" stop)", R"("a" "a" / "a2")", R"("b")"}));
}

HW_TEST(stop_in_the_last_section_runs_the_body_once_more) {
  // As Catch2 does: the section after the one that stopped may not have been met yet.
  Runs runs;
  const auto paths = runs.of([](Runs& r) { r.section("only", [] { throw Runs::Stop(); }); });
  HW_CHECK_EQ(paths, (std::vector<std::string>{R"("only" stop)", ""}));
}

HW_TEST(stop_in_the_set_up_of_a_section_skips_what_is_inside_it) {
  Runs runs;
  bool first = true;
  const auto paths = runs.of([&](Runs& r) {
    r.section("a", [&] {
      if (first) {
        first = false;
        throw Runs::Stop();
      }
      r.section("a1");
    });
    r.section("b");
  });
  HW_CHECK_EQ(paths, (std::vector<std::string>{R"("a" stop)", R"("b")"}));
}

HW_TEST(path_outside_sections_is_empty) {
  SectionTracker tracker;
  tracker.begin_test();
  tracker.begin_run();
  HW_CHECK_EQ(tracker.path(), "");
  HW_ASSERT(tracker.enter("f", 1, "with \"quotes\""));
  HW_ASSERT(tracker.enter("f", 2, nullptr));
  HW_CHECK_EQ(tracker.path(), R"("with "quotes"" / "")");
}

}  // namespace
}  // namespace hwsuite
