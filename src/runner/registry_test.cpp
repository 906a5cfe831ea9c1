#include "runner/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace hwsuite {
namespace {

TEST(SortTestsByName, SortsEveryPatternOfRuns) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    names.push_back("t" + std::to_string(1000 + i));
  }
  std::vector<std::vector<std::string>> orders;
  orders.push_back(names);                            // already sorted
  orders.emplace_back(names.rbegin(), names.rend());  // one descending run
  std::vector<std::string> files;                     // files of 7, each laid out reversed
  for (std::size_t start = 0; start < names.size(); start += 7) {
    const std::size_t end = std::min(names.size(), start + 7);
    files.insert(files.end(), names.rend() - static_cast<std::ptrdiff_t>(end),
                 names.rend() - static_cast<std::ptrdiff_t>(start));
  }
  orders.push_back(files);
  std::vector<std::string> shuffled = names;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  orders.push_back(shuffled);
  orders.push_back({"b", "a", "a", "c"});  // equal names stay together
  orders.push_back({});
  for (const auto& order : orders) {
    std::vector<TestCase> tests(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      tests[i].name = order[i];
    }
    sort_tests_by_name(tests);
    std::vector<std::string> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> got;
    for (const TestCase& test : tests) {
      got.emplace_back(test.name);
    }
    EXPECT_EQ(got, sorted);
  }
}

TEST(RegisteredTests, NoneInTheUnitTestProgram) { EXPECT_TRUE(registered_tests().empty()); }

}  // namespace
}  // namespace hwsuite
