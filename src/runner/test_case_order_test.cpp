/*
 * Checks that shuffle_tests gives one order per seed, always returns a permutation, and reaches
 * every ordering of a short list. Each test builds TestCase entries whose names are views into
 * strings the test owns.
 */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "hwsuite/hwsuite.h"
#include "runner/test_case.h"

namespace hwsuite {
namespace {

HW_SUITE(runner::test_case_order);

std::vector<std::string_view> names(const std::vector<const TestCase*>& tests) {
  std::vector<std::string_view> result;
  for (const TestCase* test : tests) {
    result.push_back(test->name);
  }
  return result;
}

HW_TEST(the_same_seed_gives_the_same_order) {
  std::vector<TestCase> tests(20);
  std::vector<std::string> labels;
  for (int i = 0; i < 20; ++i) {
    labels.push_back("test_" + std::to_string(i));
  }
  for (std::size_t i = 0; i < tests.size(); ++i) {
    // name is a string_view, so it is taken only after labels has stopped growing; a later
    // push_back could move the strings it points to.
    tests[i].name = labels[i];
  }
  const auto shuffled = [&](std::uint64_t seed) {
    std::vector<const TestCase*> order;
    for (const TestCase& test : tests) {
      order.push_back(&test);
    }
    shuffle_tests(order, seed);
    return names(order);
  };
  HW_CHECK_EQ(shuffled(42), shuffled(42));
  // Only these particular seeds are expected to differ; two seeds may in principle give the same
  // order.
  HW_CHECK_NE(shuffled(42), shuffled(43));
  HW_CHECK_NE(shuffled(0), shuffled(UINT64_MAX));
  std::vector<std::string_view> sorted = shuffled(42);
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string_view> expected(labels.begin(), labels.end());
  std::sort(expected.begin(), expected.end());
  HW_CHECK_EQ(sorted, expected);  // a permutation: nothing lost or repeated
}

HW_TEST(every_order_of_a_few_tests_comes_from_some_seed) {
  const std::vector<std::string> labels = {"a", "b", "c", "d", "e"};
  std::vector<TestCase> tests(labels.size());
  for (std::size_t i = 0; i < tests.size(); ++i) {
    tests[i].name = labels[i];
  }
  std::size_t permutations = 1;
  // permutations grows to count!: 2, 6, 24 and 120 for counts 2 to 5, and the 4000 seeds must
  // produce each of them.
  for (std::size_t count = 2; count <= tests.size(); ++count) {
    HW_INFO(count);
    permutations *= count;
    std::set<std::vector<std::string_view>> orders;
    for (std::uint64_t seed = 0; seed < 4000; ++seed) {
      std::vector<const TestCase*> order;
      // Only the first count entries are shuffled, so a short list reuses the same TestCase
      // objects.
      for (std::size_t i = 0; i < count; ++i) {
        order.push_back(&tests[i]);
      }
      shuffle_tests(order, seed);
      orders.insert(names(order));
    }
    HW_CHECK_EQ(orders.size(), permutations);
  }
}

}  // namespace
}  // namespace hwsuite
