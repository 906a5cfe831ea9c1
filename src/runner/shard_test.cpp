/*
 * Tests the split of a run list across shards on small suites whose names sort in index order.
 * Fixed index and count pairs check the result, including counts at the top of the 64-bit range. A
 * second test checks that the shards of every count together hold each test exactly once. A third
 * checks that a reversed list splits the same way as a sorted one.
 */
#include "runner/shard.h"

#include <algorithm>
#include <string>
#include <vector>

#include "hwsuite/hwsuite.h"

namespace hwsuite {
namespace {

HW_SUITE(runner::shard);

// Tests named "t00", "t01", ...: name order is index order.
struct Suite {
  explicit Suite(std::size_t count) : labels(count), tests(count) {
    for (std::size_t i = 0; i < count; ++i) {
      // Zero-padding below 10 keeps name order equal to index order up to 99 tests, for example
      // "t09" before "t10".
      labels[i] = (i < 10 ? "t0" : "t") + std::to_string(i);
      tests[i].name = labels[i];
    }
  }
  // The pointers refer into `tests`, so the list is good only while this Suite lives.
  std::vector<const TestCase*> run_list() const {
    std::vector<const TestCase*> list;
    for (const TestCase& test : tests) {
      list.push_back(&test);
    }
    return list;
  }
  std::vector<std::string> labels;
  std::vector<TestCase> tests;
};

std::vector<std::string_view> names(const std::vector<const TestCase*>& tests) {
  std::vector<std::string_view> result;
  for (const TestCase* test : tests) {
    result.push_back(test->name);
  }
  return result;
}

HW_TEST(takes_every_countth_entry_from_the_index) {
  const Suite suite(7);
  struct Case {
    Shard shard;
    std::vector<std::string_view> names;
  };
  // The last cases use counts far above the list size: index 5 takes only "t05", and an index past
  // the list takes nothing, so the stepping must not wrap.
  const Case cases[] = {
      {{0, 1}, {"t00", "t01", "t02", "t03", "t04", "t05", "t06"}},
      {{0, 2}, {"t00", "t02", "t04", "t06"}},
      {{1, 2}, {"t01", "t03", "t05"}},
      {{3, 4}, {"t03"}},
      {{6, 7}, {"t06"}},
      {{7, 9}, {}},
      {{5, UINT64_MAX}, {"t05"}},
      {{UINT64_MAX - 1, UINT64_MAX}, {}},
  };
  for (const Case& c : cases) {
    HW_INFO(c.shard.index, " of ", c.shard.count);
    HW_CHECK_EQ(names(tests_of_shard(suite.run_list(), c.shard)), c.names);
  }
}

HW_TEST(the_shards_of_any_count_partition_the_run_list) {
  for (const std::size_t size : {0u, 1u, 5u, 16u}) {
    const Suite suite(size);
    for (std::uint64_t count = 1; count <= size + 2; ++count) {
      HW_INFO(size, " tests, ", count, " shards");
      std::vector<std::string_view> all;
      for (std::uint64_t index = 0; index < count; ++index) {
        const auto shard = names(tests_of_shard(suite.run_list(), Shard{index, count}));
        // Each shard holds at most size / count + 1 entries, the figure the function reserves.
        HW_CHECK_LE(shard.size(), size / count + 1);
        all.insert(all.end(), shard.begin(), shard.end());
      }
      // Sorting the union and comparing it with the whole list shows that no test is lost or
      // repeated.
      std::sort(all.begin(), all.end());
      HW_CHECK_EQ(all, names(suite.run_list()));
    }
  }
}

HW_TEST(splits_in_name_order_whatever_the_order_of_the_list) {
  const Suite suite(5);
  // The reversed list still splits as the name order does: shard 0 of 2 gets t00, t02, t04.
  std::vector<const TestCase*> reversed = suite.run_list();
  std::reverse(reversed.begin(), reversed.end());
  HW_CHECK_EQ(names(tests_of_shard(reversed, Shard{0, 2})),
              (std::vector<std::string_view>{"t00", "t02", "t04"}));
  HW_CHECK_EQ(names(tests_of_shard(reversed, Shard{1, 2})),
              (std::vector<std::string_view>{"t01", "t03"}));
}

}  // namespace
}  // namespace hwsuite
