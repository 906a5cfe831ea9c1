/*
 * Picks one shard's share of a run list. The list is put in name order first, and is copied and
 * stably sorted only when it is not already sorted. Then every count-th entry, starting at the
 * index, is taken.
 */
#include "runner/shard.h"

#include <algorithm>

namespace hwsuite {

std::vector<const TestCase*> tests_of_shard(std::span<const TestCase* const> run_list,
                                            const Shard& shard) {
  const auto by_name = [](const TestCase* a, const TestCase* b) { return a->name < b->name; };
  std::vector<const TestCase*> sorted;
  if (!std::is_sorted(run_list.begin(), run_list.end(), by_name)) {
    sorted.assign(run_list.begin(), run_list.end());
    std::stable_sort(sorted.begin(), sorted.end(), by_name);
    run_list = sorted;
  }
  std::vector<const TestCase*> tests;
  // A count of zero or an index past the count names no shard, so the result is empty.
  if (shard.count == 0 || shard.index >= shard.count) {
    return tests;
  }
  tests.reserve(run_list.size() / shard.count + 1);
  // Stepping by the count, which may be near the largest number, without wrapping around.
  for (std::uint64_t i = shard.index; i < run_list.size(); i += shard.count) {
    tests.push_back(run_list[static_cast<std::size_t>(i)]);
    // Ends the loop before i + count could wrap. Example: 7 entries, index 5 and count UINT64_MAX
    // give 7 - 5 = 2 <= count, so the loop stops after one entry.
    if (run_list.size() - i <= shard.count) {
      break;
    }
  }
  return tests;
}

}  // namespace hwsuite
