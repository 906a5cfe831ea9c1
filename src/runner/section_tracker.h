#pragma once
// The sections of one test, as its runs of the body meet them: which section each run enters,
// and whether a path is left for another run.
//
// A run enters the sections of one path, from the outermost in: a section met is entered
// unless its paths are all done, or a section has been left in this run already. A section met
// but not entered while it has paths to run is owed a run: the body runs again from the top.
// Sections are known by their place and name, so that one in a loop or under a condition is
// the same section each time it is met.
//
// The paths are those that Catch2 and doctest take: a section discovered on a run is run on
// a later one, and a run that ends early inside a section is followed by one more.

#include <cstddef>
#include <string>
#include <vector>

namespace hwsuite {

class SectionTracker {
 public:
  // Forgets every section, for a new test.
  void begin_test();
  // Starts a run of the body, from the top.
  void begin_run();
  // The run meets the section `name` at `file`:`line`; true when it enters it.
  bool enter(const char* file, int line, const char* name);
  // Leaves the section entered last: at its end, or `early`, as a fatal failure, a skip or an
  // exception ends the run inside it. The innermost section a run ended early in is done (its
  // path failed or skipped), and the section around it owes a run, so that the sections after
  // it, met or not, still run.
  void leave(bool early = false);
  // Ends a run; true when a section met in it is owed a run.
  bool end_run();

  // True when no section has been met since begin_test.
  bool empty() const { return nodes_.empty(); }
  // True when the run entered a section: it ran a path, not just the set-up once more.
  bool entered_one() const { return entered_one_; }
  // The sections entered now, outermost first, as `"parses" / "with spaces"`; empty outside
  // any.
  std::string path() const;

 private:
  struct Node {
    std::string name;
    const char* file;
    int line;
    std::size_t parent;  // k_body for a section of the body itself
    bool done = false;
  };
  struct Open {
    std::size_t node;
    bool owes_a_run;  // a section inside it was met, not entered, and has paths to run
  };
  static constexpr std::size_t k_body = static_cast<std::size_t>(-1);

  std::vector<Node> nodes_;
  std::vector<Open> open_;
  bool body_owes_a_run_ = false;
  bool entered_one_ = false;  // a section was entered in this run
  bool left_one_ = false;     // a section was left in this run
  bool ended_early_ = false;  // the run ended early inside a section, now left
};

}  // namespace hwsuite
