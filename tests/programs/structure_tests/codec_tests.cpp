// Suites, fixtures and tables, part two: suites of several parts in namespaces, a test of the
// same name as one in the other file, and tables known by their indices.

#include <hwsuite/hwsuite.h>

#include <array>
#include <string>
#include <string_view>

// Outside any suite.
HW_TEST(outside_any_suite) {}

namespace codec {

HW_SUITE(codec::ini);

// The same name as a test of the suite ring, in the other file.
HW_TEST(starts_empty) { HW_ASSERT(std::string().empty()); }

HW_TEST_IGNORED(needs_a_file) {}

struct Line {
  int number;
  std::string_view text;
};

// No element has a name: the cases are known by their indices.
constexpr std::array<Line, 3> k_lines = {{{1, "[a]"}, {2, "b=1"}, {3, "[c]"}}};

HW_TEST_EACH(reads_line, k_lines, line) { HW_ASSERT(!line.text.empty()); }

struct Option {
  const char* name;
  bool supported;
};

// Names that mean something in a regular expression; the case not supported skips itself.
constexpr Option k_options[] = {{"a+b (x|y)", true}, {"c.d *$^?{}", false}};

HW_TEST_EACH(option, k_options, option) {
  if (!option.supported) {
    HW_SKIP("not supported");
  }
}

}  // namespace codec

namespace net {

HW_SUITE(net);

HW_TEST(starts_empty) {}

struct Host {
  std::string name;
  bool reachable;
};

// Names held in strings, one of them with characters that mean something to CMake.
const Host k_hosts[] = {{"localhost", true}, {"gateway", true}, {"::1 \"v6\" (=) \\", true}};

HW_TEST_EACH(reaches, k_hosts, host) { HW_ASSERT(host.reachable); }

// A fixture in a namespace.
struct Socket {
  int descriptor = 3;
};

HW_TEST_F(Socket, opens) { HW_ASSERT_EQ(descriptor, 3); }

HW_BENCH(checksum, bench) {
  unsigned sum = 0;
  bench.iter([&] {
    sum += 1;
    hwsuite::do_not_optimize(sum);
  });
}

}  // namespace net
