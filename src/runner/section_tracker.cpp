#include "runner/section_tracker.h"

#include <cstring>

namespace hwsuite {

void SectionTracker::begin_test() {
  if (nodes_.empty()) {
    return;  // the last test met no section: nothing to forget
  }
  nodes_.clear();
  begin_run();
}

void SectionTracker::begin_run() {
  open_.clear();
  body_owes_a_run_ = false;
  entered_one_ = false;
  left_one_ = false;
  ended_early_ = false;
}

bool SectionTracker::enter(const char* file, int line, const char* name) {
  const std::size_t parent = open_.empty() ? k_body : open_.back().node;
  if (name == nullptr) {
    name = "";
  }
  std::size_t found = nodes_.size();
  // A test has few sections: a search through them costs less than an index would.
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const Node& node = nodes_[i];
    if (node.parent == parent && node.line == line && node.name == name &&
        (node.file == file || std::strcmp(node.file, file) == 0)) {
      found = i;
      break;
    }
  }
  if (found == nodes_.size()) {
    nodes_.push_back(Node{name, file, line, parent});
  }
  if (nodes_[found].done) {
    return false;
  }
  if (left_one_) {
    (open_.empty() ? body_owes_a_run_ : open_.back().owes_a_run) = true;
    return false;
  }
  open_.push_back(Open{found, false});
  entered_one_ = true;
  ended_early_ = false;
  return true;
}

void SectionTracker::leave(bool early) {
  if (open_.empty()) {
    return;
  }
  const Open left = open_.back();
  open_.pop_back();
  bool& outer_owes = open_.empty() ? body_owes_a_run_ : open_.back().owes_a_run;
  if (early && !ended_early_) {
    // Where the run ended: its sections not yet met will never be, but the outer one's might.
    ended_early_ = true;
    nodes_[left.node].done = true;
    outer_owes = true;
  } else {
    // Done unless a section inside it still has paths to run.
    nodes_[left.node].done = !left.owes_a_run;
    outer_owes = outer_owes || left.owes_a_run;
  }
  left_one_ = true;
}

bool SectionTracker::end_run() {
  while (!open_.empty()) {
    leave();
  }
  return body_owes_a_run_;
}

std::string SectionTracker::path() const {
  std::string text;
  for (const Open& open : open_) {
    if (!text.empty()) {
      text += " / ";
    }
    text += '"';
    text += nodes_[open.node].name;
    text += '"';
  }
  return text;
}

}  // namespace hwsuite
