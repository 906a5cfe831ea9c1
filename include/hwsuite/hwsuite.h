#pragma once
// hwsuite: declare test cases and benchmarks, and check what they compute.
//
//   #include <hwsuite/hwsuite.h>
//
//   HW_SUITE(codec);                       // the tests after it are named "codec::NAME"
//   HW_TEST(parses_a_frame) { HW_ASSERT_EQ(decode(frame).length, 42); }
//   HW_TEST_SHOULD_FAIL(rejects_a_short_frame, "too short") { decode(short_frame).value(); }
//   HW_TEST_IGNORED(needs_the_bench_rig) { ... }
//   HW_TEST_F(Radio, answers_a_ping) { HW_ASSERT(radio.ping()); }   // a fresh Radio per test
//   HW_TEST_EACH(decodes, frames, frame) { HW_ASSERT(decode(frame.bytes).ok()); }
//   HW_BENCH(decode_speed, bench) { bench.iter([&] { decode(frame); }); }
//
// Link hwsuite::main (or hwsuite::hwsuite and call hwsuite::run_registered_tests from your
// own main). Each declaration puts one pointer into a section of the executable that the
// linker gathers, so declaring tests costs no start-up work. A test's full name is its suite's
// name, "::" and the name in its marker (the name alone outside a suite); two tests of one
// full name in one scope do not compile, and elsewhere stop the program before any test runs.
//
// This header is kept small on purpose: it includes only <type_traits>, so that a file that
// declares many tests compiles quickly.

#include <type_traits>

namespace hwsuite {

class Bencher;

namespace detail {

enum class TestKind : unsigned char { test, should_fail, ignored, benchmark };

// The label of one case of a table: the text of the element's `name` member, or no text (a
// null `data`) when the element has none, and the case is known by its index.
struct CaseLabel {
  const char* data;
  unsigned long size;
};

// The cases of a table test: one per element, each run with its index.
struct TableCases {
  unsigned long count;
  void (*run)(unsigned long index);
  CaseLabel (*label)(unsigned long index);
};

// One declared test case, or one table of them. `name` is the full name (the suite's, "::",
// then the marker's), `suite` the suite ("" outside one). `expected_message` is the text a
// should-fail test's failure must contain (null: any failure will do). `timeout_ms` is the
// test's own time limit in milliseconds (0: none).
struct TestEntry {
  const char* name;
  const char* suite;
  const char* file;
  int line;
  TestKind kind;
  const char* expected_message;
  void (*test)();
  void (*bench)(Bencher&);
  const TableCases* table;
  unsigned long timeout_ms;
};

// A full name built when compiling: the suite's parts and the marker's name, joined by "::".
template <unsigned long Size>
struct StaticName {
  char text[Size];
};

constexpr unsigned long text_length(const char* text) {
  unsigned long length = 0;
  while (text[length] != '\0') {
    ++length;
  }
  return length;
}

constexpr unsigned long joined_size(const char* suite, const char* name) {
  return (suite[0] == '\0' ? 0 : text_length(suite) + 2) + text_length(name) + 1;
}

template <unsigned long Size>
constexpr StaticName<Size> join_name(const char* suite, const char* name) {
  StaticName<Size> joined{};
  unsigned long at = 0;
  for (unsigned long i = 0; suite[i] != '\0'; ++i) {
    joined.text[at++] = suite[i];
  }
  if (at != 0) {
    joined.text[at++] = ':';
    joined.text[at++] = ':';
  }
  for (unsigned long i = 0; name[i] != '\0'; ++i) {
    joined.text[at++] = name[i];
  }
  return joined;
}

// A suite's name: identifiers joined by "::", with no space.
constexpr bool is_suite_name(const char* text) {
  bool at_start = true;
  for (unsigned long i = 0;; ++i) {
    const char c = text[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (at_start) {
      if (!letter) {
        return false;
      }
      at_start = false;
    } else if (c == '\0') {
      return true;
    } else if (c == ':') {
      if (text[i + 1] != ':') {
        return false;
      }
      ++i;
      at_start = true;
    } else if (!letter && !(c >= '0' && c <= '9')) {
      return false;
    }
  }
}

// The number of elements of a table: an array, or a container whose size is a constant.
template <typename Element, unsigned long Size>
constexpr unsigned long table_size(const Element (&)[Size]) {
  return Size;
}
template <typename Table>
constexpr auto table_size(const Table& table) -> decltype(table.size()) {
  return table.size();
}

// A value of type T in an unevaluated operand (std::declval without <utility>).
template <typename T>
T&& declared_value();

template <typename Table>
using TableElement = std::remove_cvref_t<decltype(declared_value<const Table&>()[0])>;

// The label of a table's element: its `name` member when that is a string.
template <typename Element>
CaseLabel label_of(const Element& element) {
  if constexpr (requires { static_cast<const char*>(element.name); }) {
    const char* name = element.name;
    return {name, name == nullptr ? 0 : __builtin_strlen(name)};
  } else if constexpr (requires {
                         static_cast<const char*>(element.name.data());
                         static_cast<unsigned long>(element.name.size());
                       }) {
    return {element.name.data(), static_cast<unsigned long>(element.name.size())};
  } else {
    static_cast<void>(element);
    return {nullptr, 0};
  }
}

// Runs a fixture's test: `set_up` makes the fixture, `body` runs the test on it, `tear_down`
// destroys it, whatever the body did. The first failure, of the three, fails the test.
void run_fixture(void* (*set_up)(), void (*body)(void*), void (*tear_down)(void*));

template <typename Test>
void* fixture_set_up() {
  return new Test();
}

template <typename Test>
void fixture_body(void* test) {
  static_cast<Test*>(test)->hwsuite_body();
}

template <typename Test>
void fixture_tear_down(void* test) {
  delete static_cast<Test*>(test);
}

template <typename Test>
void run_fixture_test() {
  run_fixture(&fixture_set_up<Test>, &fixture_body<Test>, &fixture_tear_down<Test>);
}

// The text of a value in a failed comparison, built by the harness.
class ValueText;
void describe_bool(ValueText& text, bool value);
void describe_char(ValueText& text, char value);
void describe_signed(ValueText& text, long long value);
void describe_unsigned(ValueText& text, unsigned long long value);
void describe_floating(ValueText& text, long double value);
void describe_string(ValueText& text, const char* data, unsigned long size);
void describe_c_string(ValueText& text, const char* value);
void describe_pointer(ValueText& text, const void* value);

// Failures: each throws the harness's failure, which ends the test.
[[noreturn]] void fail(const char* file, int line, const char* message);
[[noreturn]] void assertion_failed(const char* file, int line, const char* expression);

class ComparisonFailure {
 public:
  ComparisonFailure(const char* file, int line, const char* operation, const char* left,
                    const char* right);
  ~ComparisonFailure();
  ComparisonFailure(const ComparisonFailure&) = delete;
  ComparisonFailure& operator=(const ComparisonFailure&) = delete;
  ValueText& left();
  ValueText& right();
  [[noreturn]] void raise();

 private:
  void* state_;
};

template <typename T>
void describe(ValueText& text, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    describe_bool(text, value);
  } else if constexpr (std::is_same_v<T, char>) {
    describe_char(text, value);
  } else if constexpr (std::is_enum_v<T>) {
    describe(text, static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    describe_signed(text, value);
  } else if constexpr (std::is_integral_v<T>) {
    describe_unsigned(text, value);
  } else if constexpr (std::is_floating_point_v<T>) {
    describe_floating(text, value);
  } else if constexpr (requires {
                         static_cast<const char*>(value.data());
                         static_cast<unsigned long>(value.size());
                       }) {
    describe_string(text, value.data(), static_cast<unsigned long>(value.size()));
  } else if constexpr (std::is_convertible_v<const T&, const char*>) {
    describe_c_string(text, value);
  } else if constexpr (std::is_null_pointer_v<T> ||
                       (std::is_pointer_v<T> && std::is_object_v<std::remove_pointer_t<T>>)) {
    describe_pointer(text, static_cast<const void*>(value));
  } else {
    static_cast<void>(text);  // the failure names the expressions only
  }
}

// `a == b`, without the sign-comparison trap of mixed signed and unsigned integers.
template <typename A, typename B>
bool equal(const A& a, const B& b) {
  if constexpr (std::is_integral_v<A> && std::is_integral_v<B> && !std::is_same_v<A, bool> &&
                !std::is_same_v<B, bool> && std::is_signed_v<A> != std::is_signed_v<B>) {
    if constexpr (std::is_signed_v<A>) {
      return a >= 0 && static_cast<std::make_unsigned_t<A>>(a) == b;
    } else {
      return b >= 0 && a == static_cast<std::make_unsigned_t<B>>(b);
    }
  } else {
    return a == b;
  }
}

template <typename A, typename B>
void check_comparison(bool expect_equal, const A& a, const B& b, const char* left,
                      const char* right, const char* file, int line) {
  if (equal(a, b) == expect_equal) {
    return;
  }
  ComparisonFailure failure(file, line, expect_equal ? "==" : "!=", left, right);
  describe(failure.left(), a);
  describe(failure.right(), b);
  failure.raise();
}

template <typename Body>
void call_repeatedly(void* body, unsigned long long iterations) {
  for (unsigned long long i = 0; i < iterations; ++i) {
    (*static_cast<Body*>(body))();
  }
}

}  // namespace detail

// What a benchmark measures through. iter() runs the callable once in a test run; in a
// benchmark run (--bench) it repeats it until the time per iteration is stable.
class Bencher {
 public:
  template <typename Body>
  void iter(Body&& body) {
    measure(&detail::call_repeatedly<std::remove_reference_t<Body>>,
            const_cast<void*>(static_cast<const void*>(&body)));
  }

  // For the harness.
  explicit Bencher(void* state) : state_(state) {}

 private:
  void measure(void (*repeat)(void*, unsigned long long), void* body);
  void* state_;
};

// Keeps the compiler from optimising away a value a benchmark computes.
template <typename T>
inline void do_not_optimize(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

// Runs the harness over every test declared in the executable: parses the command line, lists
// or runs, and returns the exit status (0, or 101 after an error line or a failed test).
int run_registered_tests(int argc, char** argv);

}  // namespace hwsuite

// The suite of the markers that follow, found by overload resolution at each marker: a
// suite declared in the marker's namespace hides those around it, and one declared in the same
// scope (an `int` overload) is a better match than the file's default (a `long` one).
constexpr const char* hwsuite_suite_(long) { return ""; }

#define HWSUITE_CONCAT_(a, b) a##b

// The section holds one pointer per declared test; `used` keeps it from being dropped. The full
// name is joined when compiling, so it lives in static storage like the marker's name.
#define HWSUITE_DECLARE_(name, kind, message, test_function, bench_function, table)             \
  static constexpr auto HWSUITE_CONCAT_(hwsuite_name_, name) =                                  \
      ::hwsuite::detail::join_name<::hwsuite::detail::joined_size(hwsuite_suite_(0), #name)>(   \
          hwsuite_suite_(0), #name);                                                            \
  static const ::hwsuite::detail::TestEntry HWSUITE_CONCAT_(hwsuite_entry_, name) = {           \
      HWSUITE_CONCAT_(hwsuite_name_, name).text,                                                \
      hwsuite_suite_(0),                                                                        \
      __FILE__,                                                                                 \
      __LINE__,                                                                                 \
      kind,                                                                                     \
      message,                                                                                  \
      test_function,                                                                            \
      bench_function,                                                                           \
      table,                                                                                    \
      0};                                                                                       \
  [[gnu::used, gnu::section("hwsuite_tests")]] static const ::hwsuite::detail::TestEntry* const \
  HWSUITE_CONCAT_(hwsuite_entry_pointer_, name) = &HWSUITE_CONCAT_(hwsuite_entry_, name)

#define HWSUITE_TEST_(name, kind, message)                                                        \
  static void HWSUITE_CONCAT_(hwsuite_test_, name)();                                             \
  HWSUITE_DECLARE_(name, kind, message, &HWSUITE_CONCAT_(hwsuite_test_, name), nullptr, nullptr); \
  static void HWSUITE_CONCAT_(hwsuite_test_, name)()

#define HWSUITE_SELECT_SHOULD_FAIL_(name, message, ...) \
  HWSUITE_TEST_(name, ::hwsuite::detail::TestKind::should_fail, message)

// Names the tests declared after it in the current scope (the file, or a namespace) "SUITE::NAME".
// A suite's name is one identifier or several joined by "::"; one suite per scope.
#define HW_SUITE(...)                                                                        \
  [[maybe_unused]] static constexpr const char* hwsuite_suite_(int) { return #__VA_ARGS__; } \
  static_assert(::hwsuite::detail::is_suite_name(#__VA_ARGS__),                              \
                "HW_SUITE takes identifiers joined by ::, such as HW_SUITE(codec::ini)")

// A test: a function that takes no arguments.
#define HW_TEST(name) HWSUITE_TEST_(name, ::hwsuite::detail::TestKind::test, nullptr)

// A test that passes only when its body fails (an assertion, HW_FAIL, or an exception); when a
// message is given, the failure text must contain it.
#define HW_TEST_SHOULD_FAIL(...) HWSUITE_SELECT_SHOULD_FAIL_(__VA_ARGS__, nullptr, )

// A test that normal runs ignore; --ignored or --include-ignored runs it.
#define HW_TEST_IGNORED(name) HWSUITE_TEST_(name, ::hwsuite::detail::TestKind::ignored, nullptr)

// A test on a fresh `fixture` (a default-constructible class): its constructor is the set-up,
// its destructor the tear-down, which runs whether the body passed, failed or threw. The body
// is a member function of a class derived from the fixture, so it uses the members directly.
#define HW_TEST_F(fixture, name)                                                                  \
  namespace {                                                                                     \
  struct HWSUITE_CONCAT_(hwsuite_fixture_, name) final : fixture {                                \
    void hwsuite_body();                                                                          \
  };                                                                                              \
  }                                                                                               \
  HWSUITE_DECLARE_(name, ::hwsuite::detail::TestKind::test, nullptr,                              \
                   &::hwsuite::detail::run_fixture_test<HWSUITE_CONCAT_(hwsuite_fixture_, name)>, \
                   nullptr, nullptr);                                                             \
  void HWSUITE_CONCAT_(hwsuite_fixture_, name)::hwsuite_body()

// One test per element of `table` (an array, or a std::array, of a size known when compiling),
// named "NAME::LABEL": LABEL is the element's `name` member when it is a string, else its
// index from 0. The body sees the element as `element`, a const reference.
#define HW_TEST_EACH(name, table, element)                                                      \
  static void HWSUITE_CONCAT_(hwsuite_each_,                                                    \
                              name)(const ::hwsuite::detail::TableElement<decltype(table)>&);   \
  static void HWSUITE_CONCAT_(hwsuite_each_run_, name)(unsigned long index) {                   \
    HWSUITE_CONCAT_(hwsuite_each_, name)((table)[index]);                                       \
  }                                                                                             \
  static ::hwsuite::detail::CaseLabel HWSUITE_CONCAT_(hwsuite_each_label_,                      \
                                                      name)(unsigned long index) {              \
    return ::hwsuite::detail::label_of((table)[index]);                                         \
  }                                                                                             \
  static constexpr ::hwsuite::detail::TableCases HWSUITE_CONCAT_(hwsuite_each_table_, name) = { \
      ::hwsuite::detail::table_size(table), &HWSUITE_CONCAT_(hwsuite_each_run_, name),          \
      &HWSUITE_CONCAT_(hwsuite_each_label_, name)};                                             \
  HWSUITE_DECLARE_(name, ::hwsuite::detail::TestKind::test, nullptr, nullptr, nullptr,          \
                   &HWSUITE_CONCAT_(hwsuite_each_table_, name));                                \
  static void HWSUITE_CONCAT_(hwsuite_each_, name)(                                             \
      [[maybe_unused]] const ::hwsuite::detail::TableElement<decltype(table)>& element)

// A benchmark: a function of one argument, the ::hwsuite::Bencher named `bench`.
#define HW_BENCH(name, bench)                                                      \
  static void HWSUITE_CONCAT_(hwsuite_bench_, name)(::hwsuite::Bencher & bench);   \
  HWSUITE_DECLARE_(name, ::hwsuite::detail::TestKind::benchmark, nullptr, nullptr, \
                   &HWSUITE_CONCAT_(hwsuite_bench_, name), nullptr);               \
  static void HWSUITE_CONCAT_(hwsuite_bench_, name)(::hwsuite::Bencher & bench)

// Checks: each ends the test with a failure that names the expression (and shows both values
// of a comparison when they can be printed), the file and the line.
#define HW_ASSERT(condition)                                               \
  do {                                                                     \
    if (condition) {                                                       \
    } else {                                                               \
      ::hwsuite::detail::assertion_failed(__FILE__, __LINE__, #condition); \
    }                                                                      \
  } while (false)

#define HW_ASSERT_EQ(left, right) \
  ::hwsuite::detail::check_comparison(true, (left), (right), #left, #right, __FILE__, __LINE__)

#define HW_ASSERT_NE(left, right) \
  ::hwsuite::detail::check_comparison(false, (left), (right), #left, #right, __FILE__, __LINE__)

// Ends the test with a failure carrying `message` (a C string).
#define HW_FAIL(message) ::hwsuite::detail::fail(__FILE__, __LINE__, (message))
