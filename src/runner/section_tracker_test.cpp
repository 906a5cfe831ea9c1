#include "runner/section_tracker.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace hwsuite {
namespace {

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

TEST(SectionTracker, BodyWithoutSectionsRunsOnce) {
  Runs runs;
  EXPECT_EQ(runs.of([](Runs&) {}), std::vector<std::string>{""});
  EXPECT_TRUE(runs.tracker().empty());
}

TEST(SectionTracker, EachLeafRunsOnceFromTheTop) {
  Runs runs;
  const auto paths = runs.of([](Runs& r) {
    r.section("a", [&] {
      r.section("a1");
      r.section("a2");
    });
    r.section("b");
  });
  EXPECT_EQ(paths, (std::vector<std::string>{R"("a" "a" / "a1")", R"("a" "a" / "a2")", R"("b")"}));
}

TEST(SectionTracker, SectionsInALoopAreKnownByName) {
  Runs runs;
  const char* const names[] = {"x", "y", "x"};
  const auto paths = runs.of([&](Runs& r) {
    for (const char* name : names) {
      r.section(name);
    }
  });
  EXPECT_EQ(paths, (std::vector<std::string>{R"("x")", R"("y")"}));
}

TEST(SectionTracker, SameNameAtAnotherLineIsAnotherSection) {
  Runs runs;
  const auto paths = runs.of([](Runs& r) {
    r.section(
        "same", [] {}, 1);
    r.section(
        "same", [] {}, 2);
  });
  EXPECT_EQ(paths.size(), 2u);
}

TEST(SectionTracker, RunEndedInsideASectionEndsThatPathAlone) {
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
  EXPECT_EQ(paths,
            (std::vector<std::string>{R"("a" "a" / "a1" stop)", R"("a" "a" / "a2")", R"("b")"}));
}

TEST(SectionTracker, StopInTheLastSectionRunsTheBodyOnceMore) {
  // As Catch2 does: the section after the one that stopped may not have been met yet.
  Runs runs;
  const auto paths = runs.of([](Runs& r) { r.section("only", [] { throw Runs::Stop(); }); });
  EXPECT_EQ(paths, (std::vector<std::string>{R"("only" stop)", ""}));
}

TEST(SectionTracker, StopInTheSetUpOfASectionSkipsWhatIsInsideIt) {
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
  EXPECT_EQ(paths, (std::vector<std::string>{R"("a" stop)", R"("b")"}));
}

TEST(SectionTracker, PathOutsideSectionsIsEmpty) {
  SectionTracker tracker;
  tracker.begin_test();
  tracker.begin_run();
  EXPECT_EQ(tracker.path(), "");
  ASSERT_TRUE(tracker.enter("f", 1, "with \"quotes\""));
  ASSERT_TRUE(tracker.enter("f", 2, nullptr));
  EXPECT_EQ(tracker.path(), R"("with "quotes"" / "")");
}

}  // namespace
}  // namespace hwsuite
