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
// This header is kept small on purpose: it includes only <concepts>, <iosfwd> and
// <type_traits>, so that a file that declares many tests compiles quickly. What needs a stream
// or a string is built in the harness's library.

#include <concepts>
#include <iosfwd>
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
// destroys it, whatever the body did. The failures of the three are recorded in that order; a
// failed check in the tear-down does not stop it.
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

// The text of a value in a failed check, built by the harness.
class ValueText;

}  // namespace detail

// How a value's text is written: what a Printer writes into.
class ValueWriter {
 public:
  explicit ValueWriter(detail::ValueText& text) : text_(&text) {}
  // Appends text as it is.
  ValueWriter& write(const char* text);
  ValueWriter& write(const char* data, unsigned long size);
  // Appends the text of `value` as a failed comparison shows it (defined below).
  template <typename T>
  ValueWriter& value(const T& value);

  detail::ValueText& text() { return *text_; }

 private:
  detail::ValueText* text_;
};

// Specialise to show a type of your own in failed checks:
//
//   template <> struct hwsuite::Printer<Point> {
//     static void print(hwsuite::ValueWriter& out, const Point& p) {
//       out.write("(").value(p.x).write(", ").value(p.y).write(")");
//     }
//   };
//
// A type without a Printer is shown with its operator<< to std::ostream when one can be found
// for it; containers, pairs and optionals are shown element by element.
template <typename T>
struct Printer {};

namespace detail {

void describe_bool(ValueText& text, bool value);
void describe_char(ValueText& text, char value);
void describe_signed(ValueText& text, long long value);
void describe_unsigned(ValueText& text, unsigned long long value);
void describe_float(ValueText& text, float value);
void describe_double(ValueText& text, double value);
void describe_long_double(ValueText& text, long double value);
void describe_string(ValueText& text, const char* data, unsigned long size);
void describe_c_string(ValueText& text, const char* value);
void describe_pointer(ValueText& text, const void* value);
void describe_unknown(ValueText& text);
// A stream that writes into `text`, for a type's operator<<; close_stream takes what it got.
std::ostream& open_stream(ValueText& text);
void close_stream(ValueText& text);

template <typename T>
concept has_printer = requires(ValueWriter& out, const T& value) {
  Printer<T>::print(out, value);
};
template <typename T>
concept streamable = requires(std::ostream& stream, const T& value) {
  stream << value;
};
template <typename T>
concept string_like = requires(const T& value) {
  { value.data() } -> std::convertible_to<const char*>;
  static_cast<unsigned long>(value.size());
  value.length();
};
template <typename T>
concept pair_like = requires(const T& value) {
  value.first;
  value.second;
};
template <typename T>
concept optional_like = requires(const T& value) {
  static_cast<bool>(value.has_value());
  *value;
};
template <typename T>
concept range_like = requires(const T& value) {
  value.begin() != value.end();
  *value.begin();
};

enum class ValueKind : unsigned char {
  printer,
  boolean,
  character,
  enumeration,
  signed_integer,
  unsigned_integer,
  floating,
  string,
  c_string,
  pointer,
  stream,
  pair,
  optional,
  range,
  unknown
};

template <typename T>
constexpr ValueKind kind_of();

template <typename T>
constexpr bool shown = kind_of<T>() != ValueKind::unknown;

template <typename T>
constexpr ValueKind kind_of() {
  if constexpr (has_printer<T>) {
    return ValueKind::printer;
  } else if constexpr (std::is_same_v<T, bool>) {
    return ValueKind::boolean;
  } else if constexpr (std::is_same_v<T, char>) {
    return ValueKind::character;
  } else if constexpr (std::is_enum_v<T>) {
    return streamable<T> ? ValueKind::stream : ValueKind::enumeration;
  } else if constexpr (std::is_integral_v<T>) {
    return std::is_signed_v<T> ? ValueKind::signed_integer : ValueKind::unsigned_integer;
  } else if constexpr (std::is_floating_point_v<T>) {
    return ValueKind::floating;
  } else if constexpr (string_like<T>) {
    return ValueKind::string;
  } else if constexpr (std::is_convertible_v<const T&, const char*>) {
    return ValueKind::c_string;
  } else if constexpr (std::is_null_pointer_v<T> ||
                       (std::is_pointer_v<T> && std::is_object_v<std::remove_pointer_t<T>>)) {
    return ValueKind::pointer;
  } else if constexpr (streamable<T>) {
    return ValueKind::stream;
  } else if constexpr (pair_like<T>) {
    return shown<std::remove_cvref_t<decltype(T::first)>> &&
                   shown<std::remove_cvref_t<decltype(T::second)>>
               ? ValueKind::pair
               : ValueKind::unknown;
  } else if constexpr (optional_like<T>) {
    return shown<std::remove_cvref_t<decltype(*std::declval<const T&>())>> ? ValueKind::optional
                                                                           : ValueKind::unknown;
  } else if constexpr (range_like<T>) {
    return shown<std::remove_cvref_t<decltype(*std::declval<const T&>().begin())>>
               ? ValueKind::range
               : ValueKind::unknown;
  } else {
    return ValueKind::unknown;
  }
}

// Writes the text of `value`: every value gets one, if only the note that its type cannot be
// shown and how to make it showable.
template <typename T>
void show_value(ValueText& text, const T& value) {
  constexpr ValueKind kind = kind_of<T>();
  if constexpr (kind == ValueKind::printer) {
    ValueWriter writer(text);
    Printer<T>::print(writer, value);
  } else if constexpr (kind == ValueKind::boolean) {
    describe_bool(text, value);
  } else if constexpr (kind == ValueKind::character) {
    describe_char(text, value);
  } else if constexpr (kind == ValueKind::enumeration) {
    show_value(text, static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (kind == ValueKind::signed_integer) {
    describe_signed(text, value);
  } else if constexpr (kind == ValueKind::unsigned_integer) {
    describe_unsigned(text, value);
  } else if constexpr (kind == ValueKind::floating) {
    if constexpr (std::is_same_v<T, float>) {
      describe_float(text, value);
    } else if constexpr (std::is_same_v<T, double>) {
      describe_double(text, value);
    } else {
      describe_long_double(text, value);
    }
  } else if constexpr (kind == ValueKind::string) {
    describe_string(text, value.data(), static_cast<unsigned long>(value.size()));
  } else if constexpr (kind == ValueKind::c_string) {
    describe_c_string(text, value);
  } else if constexpr (kind == ValueKind::pointer) {
    describe_pointer(text, static_cast<const void*>(value));
  } else if constexpr (kind == ValueKind::stream) {
    std::ostream& stream = open_stream(text);
    stream << value;
    close_stream(text);
  } else if constexpr (kind == ValueKind::pair) {
    ValueWriter writer(text);
    writer.write("(").value(value.first).write(", ").value(value.second).write(")");
  } else if constexpr (kind == ValueKind::optional) {
    ValueWriter writer(text);
    if (value.has_value()) {
      writer.write("optional(").value(*value).write(")");
    } else {
      writer.write("nullopt");
    }
  } else if constexpr (kind == ValueKind::range) {
    ValueWriter writer(text);
    writer.write("[");
    unsigned long count = 0;
    for (const auto& element : value) {
      if (count == 100) {
        writer.write(", ...");
        break;
      }
      writer.write(count == 0 ? "" : ", ").value(element);
      ++count;
    }
    writer.write("]");
  } else {
    static_cast<void>(value);
    describe_unknown(text);
  }
}

// A context argument: text as it is, any other value as a comparison shows it.
template <typename T>
void show_context(ValueText& text, const T& value) {
  if constexpr (std::is_convertible_v<const T&, const char*> && !std::is_null_pointer_v<T>) {
    ValueWriter(text).write(static_cast<const char*>(value));
  } else if constexpr (string_like<T>) {
    ValueWriter(text).write(value.data(), static_cast<unsigned long>(value.size()));
  } else {
    show_value(text, value);
  }
}

// Where a check is and what it checks, as its macro wrote it.
struct CheckSite {
  const char* file;
  int line;
  bool fatal;  // an HW_ASSERT (ends the test) rather than an HW_CHECK
};

class CheckFailure;
[[noreturn]] void fail_with_context(CheckFailure& failure);

// The failure of one check, put together only when the check fails, then handed to the test's
// recorder.
class CheckFailure {
 public:
  explicit CheckFailure(const CheckSite& site);
  ~CheckFailure();
  CheckFailure(const CheckFailure&) = delete;
  CheckFailure& operator=(const CheckFailure&) = delete;
  // Appends to the first line, the check's expression.
  CheckFailure& expression(const char* text);
  // The text of a value on the first line, after the expression so far.
  ValueText& expression_value();
  // Starts a line "LABEL: " below the expression; the value's text follows it.
  ValueText& value_line(const char* label);
  // Starts the context line below the values.
  ValueText& context_line();
  // Records the failure; true when the test is to stop here.
  [[nodiscard]] bool record();

 private:
  friend void fail_with_context(CheckFailure& failure);
  void* state_;
};

template <typename... Context>
void add_context(CheckFailure& failure, const Context&... context) {
  if constexpr (sizeof...(Context) > 0) {
    ValueText& text = failure.context_line();
    (show_context(text, context), ...);
  }
}

// Ends the test after a check that is to stop it (throws the harness's stop, or ends the
// thread when the check ran on a thread the test started); returns only while an exception
// is already unwinding, when a throw would end the process.
void stop_test();

// Adds the context to a failure, records it, and stops the test when the check is fatal.
template <typename... Context>
void record_failure(CheckFailure& failure, const Context&... context) {
  add_context(failure, context...);
  if (failure.record()) {
    stop_test();
  }
}

// HW_ASSERT and HW_CHECK: records the failure of `expression`, and stops the test when the
// check is fatal.
void condition_failed(const char* file, int line, bool fatal, const char* expression);
template <typename... Context>
void condition_failed(const char* file, int line, bool fatal, const char* expression,
                      const Context&... context) {
  CheckFailure failure(CheckSite{file, line, fatal});
  failure.expression(expression);
  record_failure(failure, context...);
}

// HW_FAIL: records `message` and ends the test.
[[noreturn]] void fail(const char* file, int line, const char* message);
template <typename... Context>
[[noreturn]] void fail(const char* file, int line, const char* message, const Context&... context) {
  CheckFailure failure(CheckSite{file, line, true});
  add_context(failure, context...);
  failure.expression(message == nullptr ? "(null)" : message);
  fail_with_context(failure);
}

// HW_SKIP: records the reason and ends the test, which is then reported as ignored.
[[noreturn]] void skip_test(const char* file, int line, const char* reason);

enum class Comparison : unsigned char { eq, ne, lt, le, gt, ge };

template <typename T>
constexpr bool is_c_string =
    std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>;

template <typename T>
constexpr bool is_number = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// <0, 0 or >0 as `a` sorts before, with or after `b`; a null pointer before any text.
int compare_c_strings(const char* a, const char* b);

template <Comparison op>
constexpr bool ordered(int sign) {
  if constexpr (op == Comparison::eq) {
    return sign == 0;
  } else if constexpr (op == Comparison::ne) {
    return sign != 0;
  } else if constexpr (op == Comparison::lt) {
    return sign < 0;
  } else if constexpr (op == Comparison::le) {
    return sign <= 0;
  } else if constexpr (op == Comparison::gt) {
    return sign > 0;
  } else {
    return sign >= 0;
  }
}

// `a op b`: C strings by their contents, integers of mixed signs by their values.
template <Comparison op, typename A, typename B>
bool holds(const A& a, const B& b) {
  if constexpr (is_c_string<A> && is_c_string<B>) {
    return ordered<op>(compare_c_strings(a, b));
  } else if constexpr (is_number<A> && is_number<B> && std::is_signed_v<A> != std::is_signed_v<B>) {
    int sign = 0;
    if constexpr (std::is_signed_v<A>) {
      const auto left = static_cast<std::make_unsigned_t<A>>(a);
      sign = a < 0 ? -1 : left < b ? -1 : left == b ? 0 : 1;
    } else {
      const auto right = static_cast<std::make_unsigned_t<B>>(b);
      sign = b < 0 ? 1 : a < right ? -1 : a == right ? 0 : 1;
    }
    return ordered<op>(sign);
  } else if constexpr (op == Comparison::eq) {
    return a == b;
  } else if constexpr (op == Comparison::ne) {
    return a != b;
  } else if constexpr (op == Comparison::lt) {
    return a < b;
  } else if constexpr (op == Comparison::le) {
    return a <= b;
  } else if constexpr (op == Comparison::gt) {
    return a > b;
  } else {
    return a >= b;
  }
}

// A failure's expression and both values.
template <typename A, typename B>
void show_operands(CheckFailure& failure, const char* expression, const A& a, const B& b) {
  failure.expression(expression);
  show_value(failure.value_line("   left"), a);
  show_value(failure.value_line("  right"), b);
}

template <typename A, typename B, typename... Context>
void comparison_failed(const CheckSite& site, const char* expression, const A& a, const B& b,
                       const Context&... context) {
  CheckFailure failure(site);
  show_operands(failure, expression, a, b);
  record_failure(failure, context...);
}

template <Comparison op, typename A, typename B, typename... Context>
void compare(const char* file, int line, bool fatal, const char* expression, const A& a, const B& b,
             const Context&... context) {
  if (!holds<op>(a, b)) {
    comparison_failed(CheckSite{file, line, fatal}, expression, a, b, context...);
  }
}

// |a - b|, computed in the widest floating type of a, b and the tolerance (at least double).
template <typename T, typename A, typename B>
auto distance(const A& a, const B& b) {
  using Wide = std::common_type_t<A, B, T, double>;
  const Wide left = static_cast<Wide>(a);
  const Wide right = static_cast<Wide>(b);
  return left > right ? left - right : right - left;
}

template <typename A, typename B, typename T, typename... Context>
void near_failed(const CheckSite& site, const char* expression, const A& a, const B& b,
                 const T& tolerance, const Context&... context) {
  CheckFailure failure(site);
  show_operands(failure, expression, a, b);
  show_value(failure.value_line("  difference"), distance<T>(a, b));
  show_value(failure.value_line("  tolerance"), tolerance);
  record_failure(failure, context...);
}

template <typename A, typename B, typename T, typename... Context>
void near(const char* file, int line, bool fatal, const char* expression, const A& a, const B& b,
          const T& tolerance, const Context&... context) {
  const auto difference = distance<T>(a, b);
  if (!(difference <= static_cast<decltype(difference)>(tolerance))) {
    near_failed(CheckSite{file, line, fatal}, expression, a, b, tolerance, context...);
  }
}

// The exception being handled, as "TYPE: \"what()\"" (or "TYPE"), into `text`. The harness's
// own stop is passed on (rethrown) rather than described.
void describe_current_exception(ValueText& text);

// An exception check's failures: nothing thrown, the wrong exception, or (for a check that
// nothing is thrown) anything at all. Called inside the catch of what was thrown.
template <typename... Context>
bool exception_failed(const CheckSite& site, const char* expression, bool thrown,
                      const Context&... context) {
  CheckFailure failure(site);
  failure.expression(expression);
  if (thrown) {
    describe_current_exception(failure.value_line("  thrown"));
  } else {
    ValueWriter(failure.value_line("  thrown")).write("nothing");
  }
  add_context(failure, context...);
  return failure.record();
}

// HW_ASSERT_THROWS_WITH: the caught exception's what() is to contain `expected`.
bool contains(const char* text, const char* part);
template <typename... Context>
bool what_failed(const CheckSite& site, const char* expression, const char* type,
                 const char* expected, const Context&... context) {
  CheckFailure failure(site);
  failure.expression(expression).expression(" throws ").expression(type).expression(" with ");
  describe_c_string(failure.expression_value(), expected);
  describe_current_exception(failure.value_line("  thrown"));
  add_context(failure, context...);
  return failure.record();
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

template <typename T>
ValueWriter& ValueWriter::value(const T& value) {
  detail::show_value(*text_, value);
  return *this;
}

// Keeps the compiler from optimising away a value a benchmark computes.
template <typename T>
inline void do_not_optimize(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

// Runs the harness over every test declared in the executable: parses the command line, lists
// or runs, and returns the exit status (0, or 101 after an error line or a failed test).
int run_registered_tests(int argc, char** argv);

}  // namespace hwsuite

// Each file that includes this header refers to the bounds of the section of tests, so that a
// shared library built from test files defines them and exports them (whatever visibility it
// is compiled with): the harness finds the tests of the libraries the program loads through
// them.
extern "C" __attribute__((weak, visibility("default")))
const ::hwsuite::detail::TestEntry* const __start_hwsuite_tests[];
extern "C" __attribute__((weak, visibility("default")))
const ::hwsuite::detail::TestEntry* const __stop_hwsuite_tests[];
namespace hwsuite {
namespace detail {
namespace {
[[gnu::used]] const void* const tests_section_bounds[] = {&__start_hwsuite_tests,
                                                          &__stop_hwsuite_tests};
}  // namespace
}  // namespace detail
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

// Checks. An HW_ASSERT* that fails ends the test; an HW_CHECK* that fails records its failure
// and the test goes on, to fail at its end. Each failure names the expression, shows the values
// it compared, and gives its file and line. Every check takes optional further arguments after
// its own, appended to its failure as context: text as it is, other values as a comparison
// shows them. See the README's "Checks" for what each one shows.
#define HWSUITE_SITE_(fatal) \
  ::hwsuite::detail::CheckSite { __FILE__, __LINE__, fatal }

#define HWSUITE_CONDITION_(fatal, condition, ...)                               \
  ((condition) ? static_cast<void>(0)                                           \
               : ::hwsuite::detail::condition_failed(__FILE__, __LINE__, fatal, \
                                                     #condition __VA_OPT__(, ) __VA_ARGS__))

#define HWSUITE_COMPARE_(fatal, op, sign, left, right, ...)                                        \
  ::hwsuite::detail::compare<::hwsuite::detail::Comparison::op>(__FILE__, __LINE__, fatal,         \
                                                                #left " " sign " " #right, (left), \
                                                                (right)__VA_OPT__(, ) __VA_ARGS__)

#define HWSUITE_NEAR_(fatal, left, right, tolerance, ...)                                       \
  ::hwsuite::detail::near(__FILE__, __LINE__, fatal, "|" #left " - " #right "| <= " #tolerance, \
                          (left), (right), (tolerance)__VA_OPT__(, ) __VA_ARGS__)

#define HW_ASSERT(condition, ...) HWSUITE_CONDITION_(true, condition, __VA_ARGS__)
#define HW_ASSERT_EQ(left, right, ...) HWSUITE_COMPARE_(true, eq, "==", left, right, __VA_ARGS__)
#define HW_ASSERT_NE(left, right, ...) HWSUITE_COMPARE_(true, ne, "!=", left, right, __VA_ARGS__)
#define HW_ASSERT_LT(left, right, ...) HWSUITE_COMPARE_(true, lt, "<", left, right, __VA_ARGS__)
#define HW_ASSERT_LE(left, right, ...) HWSUITE_COMPARE_(true, le, "<=", left, right, __VA_ARGS__)
#define HW_ASSERT_GT(left, right, ...) HWSUITE_COMPARE_(true, gt, ">", left, right, __VA_ARGS__)
#define HW_ASSERT_GE(left, right, ...) HWSUITE_COMPARE_(true, ge, ">=", left, right, __VA_ARGS__)
// |left - right| <= tolerance; a failure shows both values, the difference and the tolerance.
#define HW_ASSERT_NEAR(left, right, tolerance, ...) \
  HWSUITE_NEAR_(true, left, right, tolerance, __VA_ARGS__)

#define HW_CHECK(condition, ...) HWSUITE_CONDITION_(false, condition, __VA_ARGS__)
#define HW_CHECK_EQ(left, right, ...) HWSUITE_COMPARE_(false, eq, "==", left, right, __VA_ARGS__)
#define HW_CHECK_NE(left, right, ...) HWSUITE_COMPARE_(false, ne, "!=", left, right, __VA_ARGS__)
#define HW_CHECK_LT(left, right, ...) HWSUITE_COMPARE_(false, lt, "<", left, right, __VA_ARGS__)
#define HW_CHECK_LE(left, right, ...) HWSUITE_COMPARE_(false, le, "<=", left, right, __VA_ARGS__)
#define HW_CHECK_GT(left, right, ...) HWSUITE_COMPARE_(false, gt, ">", left, right, __VA_ARGS__)
#define HW_CHECK_GE(left, right, ...) HWSUITE_COMPARE_(false, ge, ">=", left, right, __VA_ARGS__)
#define HW_CHECK_NEAR(left, right, tolerance, ...) \
  HWSUITE_NEAR_(false, left, right, tolerance, __VA_ARGS__)

// Passes when `expression` throws `Type` (or a class derived from it); a failure shows what was
// thrown instead, or that nothing was.
#define HW_ASSERT_THROWS(expression, Type, ...)                                                 \
  do {                                                                                          \
    bool hwsuite_failed_ = false;                                                               \
    try {                                                                                       \
      static_cast<void>(expression);                                                            \
      hwsuite_failed_ = ::hwsuite::detail::exception_failed(                                    \
          HWSUITE_SITE_(true), #expression " throws " #Type, false __VA_OPT__(, ) __VA_ARGS__); \
    } catch (const Type&) {                                                                     \
    } catch (...) {                                                                             \
      hwsuite_failed_ = ::hwsuite::detail::exception_failed(                                    \
          HWSUITE_SITE_(true), #expression " throws " #Type, true __VA_OPT__(, ) __VA_ARGS__);  \
    }                                                                                           \
    if (hwsuite_failed_) {                                                                      \
      ::hwsuite::detail::stop_test();                                                           \
    }                                                                                           \
  } while (false)

// ... and the exception's what() contains `text` (a C string).
#define HW_ASSERT_THROWS_WITH(expression, Type, text, ...)                                        \
  do {                                                                                            \
    bool hwsuite_failed_ = false;                                                                 \
    try {                                                                                         \
      static_cast<void>(expression);                                                              \
      hwsuite_failed_ = ::hwsuite::detail::exception_failed(                                      \
          HWSUITE_SITE_(true), #expression " throws " #Type, false __VA_OPT__(, ) __VA_ARGS__);   \
    } catch (const Type& hwsuite_exception_) {                                                    \
      if (!::hwsuite::detail::contains(hwsuite_exception_.what(), (text))) {                      \
        hwsuite_failed_ = ::hwsuite::detail::what_failed(HWSUITE_SITE_(true), #expression, #Type, \
                                                         (text)__VA_OPT__(, ) __VA_ARGS__);       \
      }                                                                                           \
    } catch (...) {                                                                               \
      hwsuite_failed_ = ::hwsuite::detail::exception_failed(                                      \
          HWSUITE_SITE_(true), #expression " throws " #Type, true __VA_OPT__(, ) __VA_ARGS__);    \
    }                                                                                             \
    if (hwsuite_failed_) {                                                                        \
      ::hwsuite::detail::stop_test();                                                             \
    }                                                                                             \
  } while (false)

// Passes when `expression` throws nothing; a failure shows what was thrown.
#define HW_ASSERT_NO_THROW(expression, ...)                                                     \
  do {                                                                                          \
    bool hwsuite_failed_ = false;                                                               \
    try {                                                                                       \
      static_cast<void>(expression);                                                            \
    } catch (...) {                                                                             \
      hwsuite_failed_ = ::hwsuite::detail::exception_failed(                                    \
          HWSUITE_SITE_(true), #expression " does not throw", true __VA_OPT__(, ) __VA_ARGS__); \
    }                                                                                           \
    if (hwsuite_failed_) {                                                                      \
      ::hwsuite::detail::stop_test();                                                           \
    }                                                                                           \
  } while (false)

// Ends the test with a failure carrying `message` (a C string), then the context.
#define HW_FAIL(message, ...) \
  ::hwsuite::detail::fail(__FILE__, __LINE__, (message)__VA_OPT__(, ) __VA_ARGS__)

// Ends the test here; it is reported as ignored, with `reason` (a C string).
#define HW_SKIP(reason) ::hwsuite::detail::skip_test(__FILE__, __LINE__, (reason))
