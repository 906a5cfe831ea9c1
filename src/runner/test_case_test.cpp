/*
 * Tests filter_tests against a fixed six-entry suite whose names contain one another. Each
 * selection gives its options as a change to a default RunOptions, together with the names it must
 * keep in list order. HW_TEST_EACH runs one check for each entry of selections(). A separate test
 * checks that the results point into the input and keep duplicates.
 */
#include "runner/test_case.h"

#include <string>
#include <vector>

#include "hwsuite/hwsuite.h"

namespace hwsuite {
namespace {

HW_SUITE(runner::test_case);

// A small suite with one of each mark, and names that contain one another.
TestCase make(std::string_view name, bool ignored, bool should_fail, bool benchmark) {
  // Only the name and the three marks are set, because filtering reads nothing else.
  TestCase test;
  test.name = name;
  test.ignored = ignored;
  test.should_fail = should_fail;
  test.benchmark = benchmark;
  return test;
}

// Static storage, so the pointers that filter_tests returns stay valid inside kept_names.
const TestCase k_suite[] = {
    make("net::ping", false, false, false),
    make("net::ping_slow", true, false, false),  // ignored
    make("disk::write", false, true, false),     // expected to fail
    make("disk::write_speed", false, false, true),
    make("ping", false, false, false),
    make("net::ping_flood", true, true, true),  // an ignored benchmark expected to fail
};

std::vector<std::string> kept_names(const RunOptions& options) {
  std::vector<std::string> names;
  for (const TestCase* test : filter_tests(k_suite, options)) {
    // Copies each view into a std::string so the result compares directly with Selection::kept.
    names.emplace_back(test->name);
  }
  return names;
}

// One case of a selection: the options, as changes to the defaults, and the tests it keeps.
struct Selection {
  const char* name;
  // A captureless lambda converted to a function pointer, applied to a default-constructed
  // RunOptions.
  void (*options)(RunOptions&);
  std::vector<std::string> kept;
};

std::vector<Selection> selections() {
  return {
      // By default every test is kept, ignored ones too (a run reports them as ignored), and
      // so are benchmarks, whose bodies then run once as tests.
      {"defaults",
       [](RunOptions&) {},
       {"net::ping", "net::ping_slow", "disk::write", "disk::write_speed", "ping",
        "net::ping_flood"}},
      {"a substring anywhere in the name",
       [](RunOptions& o) { o.filters = {"ping"}; },
       {"net::ping", "net::ping_slow", "ping", "net::ping_flood"}},
      {"any of several filters, in list order",
       [](RunOptions& o) {
         // net::ping_slow comes before disk::write because output follows list order, not filter
         // order.
         o.filters = {"write", "slow"};
       },
       {"net::ping_slow", "disk::write", "disk::write_speed"}},
      {"filters are case-sensitive", [](RunOptions& o) { o.filters = {"PING"}; }, {}},
      {"an empty filter matches every name",
       [](RunOptions& o) { o.filters = {""}; },
       {"net::ping", "net::ping_slow", "disk::write", "disk::write_speed", "ping",
        "net::ping_flood"}},
      {"exact: whole names only",
       [](RunOptions& o) {
         // Here "ping" matches only the bare ping entry, and "net" matches no whole name.
         o.filters = {"ping", "net"};
         o.exact = true;
       },
       {"ping"}},
      {"exact: several whole names",
       [](RunOptions& o) {
         o.filters = {"disk::write", "net::ping"};
         o.exact = true;
       },
       {"net::ping", "disk::write"}},
      {"skip: a substring anywhere in the name",
       [](RunOptions& o) { o.skip = {"slow"}; },
       {"net::ping", "disk::write", "disk::write_speed", "ping", "net::ping_flood"}},
      {"skip: any of several patterns",
       [](RunOptions& o) {
         // "::ping" drops every net::ping entry but not the bare ping, which contains no "::";
         // "disk" drops both disk entries.
         o.skip = {"disk", "::ping"};
       },
       {"ping"}},
      {"skip with exact: whole names only",
       [](RunOptions& o) {
         // Exact skip: "ping" drops only the bare name, and "disk" matches no whole name.
         o.skip = {"ping", "disk"};
         o.exact = true;
       },
       {"net::ping", "net::ping_slow", "disk::write", "disk::write_speed", "net::ping_flood"}},
      {"skip wins over a filter that matches",
       [](RunOptions& o) {
         o.filters = {"ping"};
         // All three net::ping names match the filter but are skipped, so only the bare ping
         // remains.
         o.skip = {"net"};
       },
       {"ping"}},
      {"ignored tests included",
       [](RunOptions& o) { o.ignored_mode = IgnoredMode::include; },
       {"net::ping", "net::ping_slow", "disk::write", "disk::write_speed", "ping",
        "net::ping_flood"}},
      {"ignored tests only",
       [](RunOptions& o) { o.ignored_mode = IgnoredMode::only; },
       {"net::ping_slow", "net::ping_flood"}},
      {"tests expected to fail left out",
       [](RunOptions& o) { o.exclude_should_panic = true; },
       {"net::ping", "net::ping_slow", "disk::write_speed", "ping"}},
      {"with --bench: benchmarks only",
       [](RunOptions& o) {
         // With run_tests off, only entries marked benchmark pass the last check in is_kept.
         o.run_benchmarks = true;
         o.run_tests = false;
       },
       {"disk::write_speed", "net::ping_flood"}},
      {"with --bench --test: both, in list order",
       [](RunOptions& o) { o.run_benchmarks = true; },
       {"net::ping", "net::ping_slow", "disk::write", "disk::write_speed", "ping",
        "net::ping_flood"}},
      {"every condition must hold",
       [](RunOptions& o) {
         // The filter keeps four ping names, ignored-only leaves net::ping_slow and
         // net::ping_flood, and excluding tests expected to fail drops net::ping_flood.
         o.filters = {"ping"};
         o.ignored_mode = IgnoredMode::only;
         o.exclude_should_panic = true;
         o.run_benchmarks = true;
       },
       {"net::ping_slow"}},
  };
}

HW_TEST_EACH(selects_by_name_mark_and_kind, selections, selection) {
  RunOptions options;
  // The selection edits a fresh RunOptions, so no change carries over to the next selection.
  selection.options(options);
  HW_CHECK_EQ(kept_names(options), selection.kept);
}

HW_TEST(points_into_the_list_and_keeps_duplicates) {
  // The two entries named "same" are equal by name, so comparing pointers shows that both are kept
  // and that they are addresses in this array.
  const TestCase tests[] = {make("same", false, false, false), make("other", false, false, false),
                            make("same", false, false, false)};
  RunOptions options;
  options.filters = {"same"};
  options.exact = true;
  const std::vector<const TestCase*> kept = filter_tests(tests, options);
  HW_CHECK_EQ(kept, (std::vector<const TestCase*>{&tests[0], &tests[2]}));
  // An empty span yields an empty result.
  HW_CHECK(filter_tests({}, RunOptions{}).empty());
}

}  // namespace
}  // namespace hwsuite
