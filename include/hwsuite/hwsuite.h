#pragma once
// hwsuite: declare test cases and benchmarks, and check what they compute.
//
//   #include <hwsuite/hwsuite.h>
//
//   HW_TEST(parses_a_frame) { HW_ASSERT_EQ(decode(frame).length, 42); }
//   HW_TEST_SHOULD_FAIL(rejects_a_short_frame, "too short") { decode(short_frame).value(); }
//   HW_TEST_IGNORED(needs_the_bench_rig) { ... }
//   HW_BENCH(decode_speed, bench) { bench.iter([&] { decode(frame); }); }
//
// Link hwsuite::main (or hwsuite::hwsuite and call hwsuite::run_registered_tests from your
// own main). Each declaration puts one pointer into a section of the executable that the
// linker gathers, so declaring tests costs no start-up work. A test's name is the name in its
// marker; two tests of one name do not link.
//
// This header is kept small on purpose: it includes only <type_traits>, so that a file that
// declares many tests compiles quickly.

#include <type_traits>

namespace hwsuite {

class Bencher;

namespace detail {

enum class TestKind : unsigned char { test, should_fail, ignored, benchmark };

// One declared test case. `expected_message` is the text a should-fail test's failure must
// contain (null: any failure will do).
struct TestEntry {
  const char* name;
  const char* file;
  int line;
  TestKind kind;
  const char* expected_message;
  void (*test)();
  void (*bench)(Bencher&);
};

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

#define HWSUITE_CONCAT_(a, b) a##b

// The section holds one pointer per declared test; `used` keeps it from being dropped.
#define HWSUITE_DECLARE_(name, kind, message, test_function, bench_function)                    \
  extern "C" const char HWSUITE_CONCAT_(hwsuite_unique_test_name_, name);                       \
  extern "C" const char HWSUITE_CONCAT_(hwsuite_unique_test_name_, name) = 0;                   \
  static const ::hwsuite::detail::TestEntry HWSUITE_CONCAT_(hwsuite_entry_, name) = {           \
      #name, __FILE__, __LINE__, kind, message, test_function, bench_function};                 \
  [[gnu::used, gnu::section("hwsuite_tests")]] static const ::hwsuite::detail::TestEntry* const \
  HWSUITE_CONCAT_(hwsuite_entry_pointer_, name) = &HWSUITE_CONCAT_(hwsuite_entry_, name)

#define HWSUITE_TEST_(name, kind, message)                                               \
  static void HWSUITE_CONCAT_(hwsuite_test_, name)();                                    \
  HWSUITE_DECLARE_(name, kind, message, &HWSUITE_CONCAT_(hwsuite_test_, name), nullptr); \
  static void HWSUITE_CONCAT_(hwsuite_test_, name)()

#define HWSUITE_SELECT_SHOULD_FAIL_(name, message, ...) \
  HWSUITE_TEST_(name, ::hwsuite::detail::TestKind::should_fail, message)

// A test: a function that takes no arguments.
#define HW_TEST(name) HWSUITE_TEST_(name, ::hwsuite::detail::TestKind::test, nullptr)

// A test that passes only when its body fails (an assertion, HW_FAIL, or an exception); when a
// message is given, the failure text must contain it.
#define HW_TEST_SHOULD_FAIL(...) HWSUITE_SELECT_SHOULD_FAIL_(__VA_ARGS__, nullptr, )

// A test that normal runs ignore; --ignored or --include-ignored runs it.
#define HW_TEST_IGNORED(name) HWSUITE_TEST_(name, ::hwsuite::detail::TestKind::ignored, nullptr)

// A benchmark: a function of one argument, the ::hwsuite::Bencher named `bench`.
#define HW_BENCH(name, bench)                                                      \
  static void HWSUITE_CONCAT_(hwsuite_bench_, name)(::hwsuite::Bencher & bench);   \
  HWSUITE_DECLARE_(name, ::hwsuite::detail::TestKind::benchmark, nullptr, nullptr, \
                   &HWSUITE_CONCAT_(hwsuite_bench_, name));                        \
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
