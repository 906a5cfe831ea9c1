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
//   HW_TEST_EACH(decodes_recorded, read_frames, frame) { ... }   // a function's cases
//   HW_TEST_EACH_PAIR(round_trips, frames, frame, levels, level) { ... }   // every pair
//   HW_TEST_TYPES(default_is_empty, T, int, std::string) { HW_ASSERT(T() == T()); }
//   HW_TEST_CASE("rejects a frame with no header") { ... }      // named by a sentence
//   HW_TEST_IN(codec::crc, matches) { ... }                     // in a suite of its own
//   HW_TEST(decodes_a_large_file, hwsuite::time_limit(300)) { ... }
//   HW_BENCH(decode_speed, bench) { bench.iter([&] { decode(frame); }); }
//   HW_TEST(parses) { Parser p; HW_SECTION("empty") { ... } HW_SECTION("full") { ... } }
//   HW_TEST(rejects_null) { HW_ASSERT_DIES(decode(nullptr), "null frame"); }
//
// Link hwsuite::main (or hwsuite::hwsuite and call hwsuite::run_registered_tests from your
// own main). Each declaration puts one pointer into a section of the executable that the
// linker gathers, so declaring tests costs no start-up work. A test's full name is its suite's
// name, "::" and the name in its marker (the name alone outside a suite); two tests of one
// full name in one scope do not compile, and elsewhere stop the program before any test runs.
//
// This header is kept small on purpose: it includes only <iosfwd> and <type_traits>, so that a
// file that declares many tests compiles quickly. What needs a stream or a string is built in
// the harness's library. It compiles as C++14 and every later standard, with the same meaning
// in each; the harness's library itself is built once, as C++20, and links with test files of
// any of them.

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

// The cases of a table test: one per element, each run with its index. `count` is the number
// of elements when known when compiling; a table whose cases a function makes has `load`
// instead, which makes them (once) and returns their number. A product of two tables has
// `second_label`, the label of the second table's element; the case's is "LABEL::SECOND".
// A label with no text (a null `data`) is the number in its `size`.
struct TableCases {
  unsigned long count;
  void (*run)(unsigned long index);
  CaseLabel (*label)(unsigned long index);
  unsigned long (*load)();
  CaseLabel (*second_label)(unsigned long index);
};

// A marker's options (see hwsuite::time_limit).
struct TestOptions {
  unsigned long time_limit_ms;  // 0: none
};

constexpr unsigned long time_limit_ms_of(TestOptions options) { return options.time_limit_ms; }
constexpr unsigned long time_limit_ms_of(decltype(nullptr)) { return 0; }
template <typename T>
constexpr unsigned long time_limit_ms_of(const T&) {
  static_assert(sizeof(T) == 0,
                "a marker's last argument is its options, such as hwsuite::time_limit(300)");
  return 0;
}

// One declared test case, or one table of them. `name` is the name in the marker and `suite`
// the suite ("" outside one): the full name is the suite's, "::", then the marker's, which the
// harness joins when it reads the entries. `expected_message` is the text a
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

// A value of type T in an unevaluated operand (std::declval without <utility>).
template <typename T>
T&& declared_value();

// Detection of what a type offers, usable in every standard from C++14.
template <typename...>
struct MakeVoid {
  using type = void;
};
template <typename... T>
using Void = typename MakeVoid<T...>::type;

template <bool Value>
using Bool = std::integral_constant<bool, Value>;

template <typename T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

#ifdef __SIZEOF_INT128__
// The compilers' 128-bit integers, which the standard library does not count as integers in
// strict modes; the names keep -Wpedantic quiet where they are used.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UnsignedInt128;
template <typename T>
using IsInt128 = Bool<std::is_same<T, Int128>::value || std::is_same<T, UnsignedInt128>::value>;
#else
template <typename T>
using IsInt128 = std::false_type;
#endif

// An integer in a comparison: any integral type but bool, the 128-bit ones included.
template <typename T>
using IsInteger =
    Bool<(std::is_integral<T>::value && !std::is_same<T, bool>::value) || IsInt128<T>::value>;

template <typename T, bool = IsInt128<T>::value>
struct IsSignedInteger : std::is_signed<T> {};
template <typename T, bool = IsInt128<T>::value>
struct UnsignedOf : std::make_unsigned<T> {};
#ifdef __SIZEOF_INT128__
template <typename T>
struct IsSignedInteger<T, true> : Bool<std::is_same<T, Int128>::value> {};
template <typename T>
struct UnsignedOf<T, true> {
  using type = UnsignedInt128;
};
#endif

// A test's name given as text: printable UTF-8 without a control character, [, ] or ; (which
// CMake's lists, and so CTest, cannot carry), and not empty.
constexpr bool is_test_text(const char* text) {
  if (text[0] == '\0') {
    return false;
  }
  for (unsigned long i = 0; text[i] != '\0';) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || c == '[' || c == ']' || c == ';') {
      return false;
    }
    // The length of the sequence the byte starts, and the least code point it may encode.
    const unsigned long length = c < 0x80                ? 1
                                 : c >= 0xC2 && c < 0xE0 ? 2
                                 : c >= 0xE0 && c < 0xF0 ? 3
                                 : c >= 0xF0 && c < 0xF5 ? 4
                                                         : 0;
    if (length == 0) {
      return false;
    }
    for (unsigned long k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

// Whether a table is given as a function that makes its cases.
template <typename Table, typename = void>
struct IsTableFunction : std::false_type {};
template <typename Table>
struct IsTableFunction<Table, Void<decltype(declared_value<Table&>()())>> : std::true_type {};

// The number of elements of a table: an array (of no elements too, which g++ allows), or a
// container whose size is a constant.
template <typename Table, typename = void>
struct HasSize : std::false_type {};
template <typename Table>
struct HasSize<Table, Void<decltype(declared_value<const Table&>().size())>> : std::true_type {};
template <typename Table>
constexpr unsigned long table_size(const Table& table, std::false_type /* an array */) {
  return sizeof(table) / sizeof(table[0]);
}
template <typename Table>
constexpr unsigned long table_size(const Table& table, std::true_type /* size() */) {
  return static_cast<unsigned long>(table.size());
}
template <typename Table>
constexpr auto table_size(const Table& table) ->
    typename std::enable_if<!IsTableFunction<Table>::value, unsigned long>::type {
  return table_size(table, HasSize<Table>{});
}
// A table that a function makes: not empty as far as compiling can tell.
template <typename Function>
constexpr auto table_size(Function&) ->
    typename std::enable_if<IsTableFunction<Function>::value, unsigned long>::type {
  return 1;
}

// The cases of a table: the array or container itself, or what the function returns.
template <typename Table>
auto make_cases(const Table& table) ->
    typename std::enable_if<!IsTableFunction<Table>::value, const Table&>::type {
  return table;
}
template <typename Function>
auto make_cases(Function& function) ->
    typename std::enable_if<IsTableFunction<Function>::value, decltype(function())>::type {
  return function();
}

// The number of a table's elements when compiling (0 for a function's), and the loader of a
// table that a function makes (none for an array's).
template <typename Table>
constexpr auto constant_size(const Table& table) ->
    typename std::enable_if<!IsTableFunction<Table>::value, unsigned long>::type {
  return table_size(table);
}
template <typename Function>
constexpr auto constant_size(Function&) ->
    typename std::enable_if<IsTableFunction<Function>::value, unsigned long>::type {
  return 0;
}
template <typename Table>
constexpr auto loader_of(const Table&, unsigned long (*)()) ->
    typename std::enable_if<!IsTableFunction<Table>::value, unsigned long (*)()>::type {
  return nullptr;
}
template <typename Function>
constexpr auto loader_of(Function&, unsigned long (*load)()) ->
    typename std::enable_if<IsTableFunction<Function>::value, unsigned long (*)()>::type {
  return load;
}

// Element `index` of a table: by position in an array or a range of random access, else by
// stepping from its beginning.
template <typename Element, unsigned long Size>
const Element& element_at(const Element (&table)[Size], unsigned long index) {
  return table[index];
}
template <typename Range>
auto element_at_(const Range& range, unsigned long index, int) -> decltype(*(range.begin() + 1)) {
  auto at = range.begin();
  at += static_cast<decltype(range.end() - range.begin())>(index);
  return *at;
}
template <typename Range>
auto element_at_(const Range& range, unsigned long index, long) -> decltype(*range.begin()) {
  auto at = range.begin();
  for (unsigned long i = 0; i < index; ++i) {
    ++at;
  }
  return *at;
}
template <typename Range>
auto element_at(const Range& range, unsigned long index) -> decltype(*range.begin()) {
  return element_at_(range, index, 0);
}

template <typename Table>
using TableElement = typename std::remove_cv<typename std::remove_reference<decltype(element_at(
    declared_value<const Table&>(), 0ul))>::type>::type;

// A label with no text stands for the number `index`.
inline CaseLabel numbered(CaseLabel label, unsigned long index) {
  return label.data == nullptr ? CaseLabel{nullptr, index} : label;
}

// The label of case `index` of a typed test: the type as written in `types`, the marker's list
// of types as text.
CaseLabel type_label(const char* types, unsigned long index);

// A table that grows when running (a std::vector, a std::deque): its size is not known when
// compiling.
template <typename Table, typename = void>
struct IsGrowable : std::false_type {};
template <typename Table>
struct IsGrowable<Table, Void<decltype(declared_value<Plain<Table>&>().push_back(
                             declared_value<const TableElement<Table>&>()))>> : std::true_type {};

// The label of a table's element: its `name` member when that is a string.
template <typename Element, typename = void>
struct HasNameText : std::false_type {};
template <typename Element>
struct HasNameText<Element,
                   Void<decltype(static_cast<const char*>(declared_value<const Element&>().name))>>
    : std::true_type {};
template <typename Element, typename = void>
struct HasNameString : std::false_type {};
template <typename Element>
struct HasNameString<
    Element,
    Void<decltype(static_cast<const char*>(declared_value<const Element&>().name.data())),
         decltype(static_cast<unsigned long>(declared_value<const Element&>().name.size()))>>
    : std::true_type {};

template <typename Element>
CaseLabel label_of(const Element& element, std::true_type /* name is text */, bool) {
  const char* name = element.name;
  return {name, name == nullptr ? 0 : __builtin_strlen(name)};
}
template <typename Element>
CaseLabel label_of(const Element& element, std::false_type, std::true_type /* a string */) {
  return {element.name.data(), static_cast<unsigned long>(element.name.size())};
}
template <typename Element>
CaseLabel label_of(const Element&, std::false_type, std::false_type) {
  return {nullptr, 0};
}
template <typename Element>
CaseLabel label_of(const Element& element) {
  return label_of(element, HasNameText<Element>{}, HasNameString<Element>{});
}

// The steps of a fixture's test, each on the fixture `make` built: its SetUp() and TearDown()
// members (those that do nothing when it has none), the body, and its destruction; the
// fixture's static SetUpTestSuite() and TearDownTestSuite(), when it has them (null when not).
using SuiteStep = void (*)();
struct FixtureSteps {
  void* (*make)();
  void (*set_up)(void*);
  void (*body)(void*);
  void (*tear_down)(void*);
  void (*destroy)(void*);
  SuiteStep set_up_suite;
  SuiteStep tear_down_suite;
};

// Runs a fixture's test: SetUpTestSuite() first in this process; then makes the fixture, calls
// SetUp(), the body, TearDown() and destroys it, as GoogleTest does: a fatal failure in SetUp()
// skips the body, TearDown() runs whenever SetUp() was called, and the destructor whenever the
// constructor returned. A failed check in the constructor (or destructor) is recorded and lets
// it go on, so that what it holds is released; the test then stops before SetUp(). Every
// failure is recorded in turn.
void run_fixture(const FixtureSteps& steps);

template <typename Test>
void* fixture_make() {
  return new Test();
}

template <typename Test>
void fixture_set_up(void* test) {
  Test::hwsuite_set_up(*static_cast<Test*>(test), 0);
}

template <typename Test>
void fixture_body(void* test) {
  static_cast<Test*>(test)->hwsuite_body();
}

template <typename Test>
void fixture_tear_down(void* test) {
  Test::hwsuite_tear_down(*static_cast<Test*>(test), 0);
}

template <typename Test>
void fixture_destroy(void* test) {
  delete static_cast<Test*>(test);
}

template <typename Test>
void run_fixture_test() {
  static const FixtureSteps steps = {&fixture_make<Test>,
                                     &fixture_set_up<Test>,
                                     &fixture_body<Test>,
                                     &fixture_tear_down<Test>,
                                     &fixture_destroy<Test>,
                                     Test::template hwsuite_suite_set_up<Test>(0),
                                     Test::template hwsuite_suite_tear_down<Test>(0)};
  run_fixture(steps);
}

// An option of a typed test, given among its types (see hwsuite::time_limit_of).
template <unsigned long TimeLimitMs>
struct TypedOption {};

template <typename T>
struct IsTypedOption : std::false_type {};
template <unsigned long TimeLimitMs>
struct IsTypedOption<TypedOption<TimeLimitMs>> : std::true_type {
  static constexpr unsigned long time_limit_ms = TimeLimitMs;
};

// The number of types of a typed test and its options: the types come first.
template <typename... Types>
struct TypeCount {
  static constexpr unsigned long value = 0;
  static constexpr TestOptions options() { return TestOptions{0}; }
};
template <typename First, typename... Rest>
struct TypeCount<First, Rest...> {
  static constexpr bool is_option = IsTypedOption<First>::value;
  static_assert(!is_option || TypeCount<Rest...>::value == 0,
                "a typed test's options come after its types");
  static constexpr unsigned long value = (is_option ? 0 : 1) + TypeCount<Rest...>::value;
  static constexpr TestOptions options() {
    return is_option ? TestOptions{option_time_limit(static_cast<First*>(nullptr))}
                     : TypeCount<Rest...>::options();
  }

 private:
  template <unsigned long TimeLimitMs>
  static constexpr unsigned long option_time_limit(TypedOption<TimeLimitMs>*) {
    return TimeLimitMs;
  }
  static constexpr unsigned long option_time_limit(void*) { return 0; }
};

// The body of a typed test for one of its types; none for an option.
template <typename Test, typename Type>
constexpr auto typed_run() ->
    typename std::enable_if<!IsTypedOption<Type>::value, void (*)()>::type {
  return &Test::template run<Type>;
}
template <typename Test, typename Type>
constexpr auto typed_run() ->
    typename std::enable_if<IsTypedOption<Type>::value, void (*)()>::type {
  return nullptr;
}

// Runs the typed test `Test` on type `index` of `Types`.
template <typename Test, typename... Types>
void run_typed(unsigned long index) {
  void (*const runs[])() = {typed_run<Test, Types>()...};
  runs[index]();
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
// A 128-bit integer, from its high and low 64 bits (two's complement when `is_signed`).
void describe_wide(ValueText& text, bool is_signed, unsigned long long high,
                   unsigned long long low);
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

template <typename T, typename = void>
struct HasPrinter : std::false_type {};
template <typename T>
struct HasPrinter<T, Void<decltype(Printer<T>::print(declared_value<ValueWriter&>(),
                                                     declared_value<const T&>()))>>
    : std::true_type {};

template <typename T, typename = void>
struct Streamable : std::false_type {};
template <typename T>
struct Streamable<T, Void<decltype(declared_value<std::ostream&>() << declared_value<const T&>())>>
    : std::true_type {};

template <typename T, typename = void>
struct StringLike : std::false_type {};
template <typename T>
struct StringLike<T, Void<decltype(static_cast<unsigned long>(declared_value<const T&>().size())),
                          decltype(declared_value<const T&>().length())>>
    : std::is_convertible<decltype(declared_value<const T&>().data()), const char*> {};

template <typename T, typename = void>
struct PairLike : std::false_type {};
template <typename T>
struct PairLike<T, Void<decltype(declared_value<const T&>().first),
                        decltype(declared_value<const T&>().second)>> : std::true_type {};

template <typename T, typename = void>
struct OptionalLike : std::false_type {};
template <typename T>
struct OptionalLike<T, Void<decltype(static_cast<bool>(declared_value<const T&>().has_value())),
                            decltype(*declared_value<const T&>())>> : std::true_type {};

template <typename T, typename = void>
struct RangeLike : std::false_type {};
template <typename T>
struct RangeLike<
    T, Void<decltype(declared_value<const T&>().begin() != declared_value<const T&>().end()),
            decltype(*declared_value<const T&>().begin())>> : std::true_type {};

enum class ValueKind : unsigned char {
  printer,
  boolean,
  character,
  enumeration,
  signed_integer,
  unsigned_integer,
  wide_integer,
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
struct Shown;

// Whether the parts of a pair, an optional or a range can be shown. A range whose elements are
// of its own type (a tree of nodes) is shown: its elements are, in turn, ranges.
template <typename T, bool = PairLike<T>::value>
struct PairShown : std::false_type {};
template <typename T>
struct PairShown<T, true>
    : Bool<Shown<Plain<decltype(T::first)>>::value && Shown<Plain<decltype(T::second)>>::value> {};
template <typename T, bool = OptionalLike<T>::value>
struct OptionalShown : std::false_type {};
template <typename T>
struct OptionalShown<T, true> : Shown<Plain<decltype(*declared_value<const T&>())>> {};
template <typename T, typename Element>
struct ElementShown : Shown<Element> {};
template <typename T>
struct ElementShown<T, T> : std::true_type {};
template <typename T, bool = RangeLike<T>::value>
struct RangeShown : std::false_type {};
template <typename T>
struct RangeShown<T, true> : ElementShown<T, Plain<decltype(*declared_value<const T&>().begin())>> {
};

template <typename T>
constexpr ValueKind kind_of() {
  return HasPrinter<T>::value           ? ValueKind::printer
         : std::is_same<T, bool>::value ? ValueKind::boolean
         : std::is_same<T, char>::value ? ValueKind::character
         : std::is_enum<T>::value
             ? (Streamable<T>::value ? ValueKind::stream : ValueKind::enumeration)
         : IsInt128<T>::value ? ValueKind::wide_integer
         : std::is_integral<T>::value
             ? (std::is_signed<T>::value ? ValueKind::signed_integer : ValueKind::unsigned_integer)
         : std::is_floating_point<T>::value                  ? ValueKind::floating
         : StringLike<T>::value                              ? ValueKind::string
         : std::is_convertible<const T&, const char*>::value ? ValueKind::c_string
         : std::is_null_pointer<T>::value ||
                 (std::is_pointer<T>::value && std::is_object<std::remove_pointer_t<T>>::value)
             ? ValueKind::pointer
         : Streamable<T>::value ? ValueKind::stream
         : PairLike<T>::value   ? (PairShown<T>::value ? ValueKind::pair : ValueKind::unknown)
         : OptionalLike<T>::value
             ? (OptionalShown<T>::value ? ValueKind::optional : ValueKind::unknown)
         : RangeLike<T>::value ? (RangeShown<T>::value ? ValueKind::range : ValueKind::unknown)
                               : ValueKind::unknown;
}

template <typename T>
struct Shown : Bool<kind_of<T>() != ValueKind::unknown> {};

template <ValueKind Kind>
using KindTag = std::integral_constant<ValueKind, Kind>;

// Writes the text of `value`: every value gets one, if only the note that its type cannot be
// shown and how to make it showable.
template <typename T>
void show_value(ValueText& text, const T& value);

template <typename T>
void show_kind(ValueText& text, const T& value, KindTag<ValueKind::printer>) {
  ValueWriter writer(text);
  Printer<T>::print(writer, value);
}
inline void show_kind(ValueText& text, bool value, KindTag<ValueKind::boolean>) {
  describe_bool(text, value);
}
inline void show_kind(ValueText& text, char value, KindTag<ValueKind::character>) {
  describe_char(text, value);
}
template <typename T>
void show_kind(ValueText& text, const T& value, KindTag<ValueKind::enumeration>) {
  show_value(text, static_cast<std::underlying_type_t<T>>(value));
}
template <typename T>
void show_kind(ValueText& text, const T& value, KindTag<ValueKind::signed_integer>) {
  describe_signed(text, value);
}
template <typename T>
void show_kind(ValueText& text, const T& value, KindTag<ValueKind::unsigned_integer>) {
  describe_unsigned(text, value);
}
#ifdef __SIZEOF_INT128__
template <typename T>
void show_kind(ValueText& text, const T& value, KindTag<ValueKind::wide_integer>) {
  const auto bits = static_cast<UnsignedInt128>(value);
  describe_wide(text, IsSignedInteger<T>::value, static_cast<unsigned long long>(bits >> 64),
                static_cast<unsigned long long>(bits));
}
#endif
inline void show_kind(ValueText& text, float value, KindTag<ValueKind::floating>) {
  describe_float(text, value);
}
inline void show_kind(ValueText& text, double value, KindTag<ValueKind::floating>) {
  describe_double(text, value);
}
template <typename T>
void show_kind(ValueText& text, const T& value, KindTag<ValueKind::floating>) {
  describe_long_double(text, value);
}
template <typename T>
void show_kind(ValueText& text, const T& value, KindTag<ValueKind::string>) {
  describe_string(text, value.data(), static_cast<unsigned long>(value.size()));
}
template <typename T>
void show_kind(ValueText& text, const T& value, KindTag<ValueKind::c_string>) {
  describe_c_string(text, value);
}
template <typename T>
void show_kind(ValueText& text, const T& value, KindTag<ValueKind::pointer>) {
  describe_pointer(text, static_cast<const void*>(value));
}
template <typename T>
void show_kind(ValueText& text, const T& value, KindTag<ValueKind::stream>) {
  std::ostream& stream = open_stream(text);
  stream << value;
  close_stream(text);
}
template <typename T>
void show_kind(ValueText& text, const T& value, KindTag<ValueKind::pair>) {
  ValueWriter writer(text);
  writer.write("(").value(value.first).write(", ").value(value.second).write(")");
}
template <typename T>
void show_kind(ValueText& text, const T& value, KindTag<ValueKind::optional>) {
  ValueWriter writer(text);
  if (value.has_value()) {
    writer.write("optional(").value(*value).write(")");
  } else {
    writer.write("nullopt");
  }
}
template <typename T>
void show_kind(ValueText& text, const T& value, KindTag<ValueKind::range>) {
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
}
template <typename T>
void show_kind(ValueText& text, const T&, KindTag<ValueKind::unknown>) {
  describe_unknown(text);
}

template <typename T>
void show_value(ValueText& text, const T& value) {
  show_kind(text, value, KindTag<kind_of<T>()>{});
}

// The end of a check's arguments: the checks' macros put it after the context, so that a check
// with no context needs no empty macro argument.
struct ContextEnd {};
constexpr ContextEnd k_context_end{};

// What HW_ASSERT, HW_CHECK, the comparisons and HW_*_NEAR take after their own arguments when
// they have no context: before C++20 the end, by value, which costs the call no argument; from
// C++20 nothing, since the macro tells a check without context by __VA_OPT__.
#if __cplusplus >= 202002L
#define HWSUITE_NO_CONTEXT_
#else
#define HWSUITE_NO_CONTEXT_ , ContextEnd
#endif

// A context argument: text as it is, any other value as a comparison shows it.
template <typename T>
void show_context(ValueText& text, const T& value, std::true_type /* text */, bool) {
  ValueWriter(text).write(static_cast<const char*>(value));
}
template <typename T>
void show_context(ValueText& text, const T& value, std::false_type, std::true_type /* a string */) {
  ValueWriter(text).write(value.data(), static_cast<unsigned long>(value.size()));
}
template <typename T>
void show_context(ValueText& text, const T& value, std::false_type, std::false_type) {
  show_value(text, value);
}
template <typename T>
void show_context(ValueText& text, const T& value) {
  show_context(text, value,
               Bool < std::is_convertible<const T&, const char*>::value &&
                   !std::is_null_pointer<T>::value > {},
               StringLike<T>{});
}
inline void show_context(ValueText&, const ContextEnd&) {}

// The failure paths of the checks are kept out of line and out of the way of the passing path:
// inlined into every check, they would cost each one its compile time and its code size.
#define HWSUITE_COLD_ [[gnu::noinline, gnu::cold]]

// Where a check is and what it checks, as its macro wrote it.
struct CheckSite {
  const char* file;
  int line;
  bool fatal;  // an HW_ASSERT (ends the test) rather than an HW_CHECK
};

class CheckFailure;
// HW_FAIL's failure, its text a message of the test's: records it; true when the test is to
// stop. `stop_after_message` then ends the test however it was recorded.
bool record_message(CheckFailure& failure);
[[noreturn]] void stop_after_message(bool stop);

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
  // Appends to the first line a text shown as it is, with no words of the harness's in front.
  CheckFailure& message(const char* text);
  // Records the failure; true when the test is to stop here.
  [[gnu::warn_unused_result]] bool record();

 private:
  friend bool record_message(CheckFailure& failure);
  void* state_;
};

inline void add_context(CheckFailure&) {}
inline void add_context(CheckFailure&, const ContextEnd&) {}
template <typename First, typename... Rest>
void add_context(CheckFailure& failure, const First& first, const Rest&... rest) {
  ValueText& text = failure.context_line();
  show_context(text, first);
  const int shown[] = {0, (show_context(text, rest), 0)...};
  static_cast<void>(shown);
}

// Ends the test after a check that is to stop it (throws the harness's stop, or ends the
// thread when the check ran on a thread the test started); returns only while an exception
// is already unwinding, when a throw would end the process.
void stop_test();

// Adds the context to a failure and records it; true when the test is to stop. The caller
// stops it with `stop_if` once the failure is destroyed: a stop thrown with nothing left to
// destroy in the caller's frame is one search of the frames, where a clean-up on its way would
// make the unwinder resume and search again.
template <typename... Context>
[[gnu::warn_unused_result]] bool record_failure(CheckFailure& failure, const Context&... context) {
  add_context(failure, context...);
  return failure.record();
}

inline void stop_if(bool stop) {
  if (stop) {
    stop_test();
  }
}

// HW_ASSERT and HW_CHECK: records the failure of `expression`, and stops the test when the
// check is fatal.
HWSUITE_COLD_ void condition_failed(const char* file, int line, bool fatal, const char* expression);
inline void condition_failed(const char* file, int line, bool fatal, const char* expression,
                             const ContextEnd&) {
  condition_failed(file, line, fatal, expression);
}
template <typename... Context>
HWSUITE_COLD_ void condition_failed(const char* file, int line, bool fatal, const char* expression,
                                    const Context&... context) {
  bool stop = false;
  {
    CheckFailure failure(CheckSite{file, line, fatal});
    failure.expression(expression);
    stop = record_failure(failure, context...);
  }
  stop_if(stop);
}

// HW_FAIL: records `message` and ends the test.
[[noreturn]] void fail(const char* file, int line, const char* message);
[[noreturn]] inline void fail(const char* file, int line, const char* message, const ContextEnd&) {
  fail(file, line, message);
}
template <typename... Context>
[[noreturn]] void fail(const char* file, int line, const char* message, const Context&... context) {
  bool stop = false;
  {
    CheckFailure failure(CheckSite{file, line, true});
    add_context(failure, context...);
    failure.expression(message == nullptr ? "(null)" : message);
    stop = record_message(failure);
  }
  stop_after_message(stop);
}

// HW_SECTION: whether the run of the body enters the section `name` at `file`:`line` (1, or 2
// when it runs untracked, outside a test or on a thread the test started), or passes it by (0).
int enter_section(const char* file, int line, const char* name);
// Leaves the section entered last.
void leave_section();

// One section met by the body: entered or passed by, and left at the end of its scope,
// however the scope ends.
class SectionGuard {
 public:
  SectionGuard(const char* file, int line, const char* name)
      : entered_(enter_section(file, line, name)) {}
  ~SectionGuard() {
    if (entered_ == 1) {
      leave_section();
    }
  }
  SectionGuard(const SectionGuard&) = delete;
  SectionGuard& operator=(const SectionGuard&) = delete;
  explicit operator bool() const { return entered_ != 0; }

 private:
  int entered_;
};

// HW_SKIP: records the reason and ends the test, which is then reported as ignored.
[[noreturn]] void skip_test(const char* file, int line, const char* reason);

enum class Comparison : unsigned char { eq, ne, lt, le, gt, ge };

template <typename T>
using IsCString = Bool<std::is_same<std::decay_t<T>, const char*>::value ||
                       std::is_same<std::decay_t<T>, char*>::value>;

// <0, 0 or >0 as `a` sorts before, with or after `b`; a null pointer before any text.
int compare_c_strings(const char* a, const char* b);

// `a op b` with the operator itself, and for a sign from a three-way comparison.
template <Comparison op>
struct Apply;
template <>
struct Apply<Comparison::eq> {
  template <typename A, typename B>
  static bool to(const A& a, const B& b) {
    return a == b;
  }
  static constexpr bool to_sign(int sign) { return sign == 0; }
};
template <>
struct Apply<Comparison::ne> {
  template <typename A, typename B>
  static bool to(const A& a, const B& b) {
    return a != b;
  }
  static constexpr bool to_sign(int sign) { return sign != 0; }
};
template <>
struct Apply<Comparison::lt> {
  template <typename A, typename B>
  static bool to(const A& a, const B& b) {
    return a < b;
  }
  static constexpr bool to_sign(int sign) { return sign < 0; }
};
template <>
struct Apply<Comparison::le> {
  template <typename A, typename B>
  static bool to(const A& a, const B& b) {
    return a <= b;
  }
  static constexpr bool to_sign(int sign) { return sign <= 0; }
};
template <>
struct Apply<Comparison::gt> {
  template <typename A, typename B>
  static bool to(const A& a, const B& b) {
    return a > b;
  }
  static constexpr bool to_sign(int sign) { return sign > 0; }
};
template <>
struct Apply<Comparison::ge> {
  template <typename A, typename B>
  static bool to(const A& a, const B& b) {
    return a >= b;
  }
  static constexpr bool to_sign(int sign) { return sign >= 0; }
};

// How two operands are compared: C strings by their contents, integers of mixed signs by their
// values, anything else with the operator.
enum class Operands : unsigned char { c_strings, signed_and_unsigned, unsigned_and_signed, other };

template <typename A, typename B>
constexpr Operands operands_of() {
  return IsCString<A>::value && IsCString<B>::value ? Operands::c_strings
         : IsInteger<A>::value && IsInteger<B>::value &&
                 IsSignedInteger<A>::value != IsSignedInteger<B>::value
             ? (IsSignedInteger<A>::value ? Operands::signed_and_unsigned
                                          : Operands::unsigned_and_signed)
             : Operands::other;
}

template <Operands Way>
using OperandsTag = std::integral_constant<Operands, Way>;

template <Comparison op, typename A, typename B>
bool holds(const A& a, const B& b, OperandsTag<Operands::c_strings>) {
  return Apply<op>::to_sign(compare_c_strings(a, b));
}
template <Comparison op, typename A, typename B>
bool holds(const A& a, const B& b, OperandsTag<Operands::signed_and_unsigned>) {
  const auto left = static_cast<typename UnsignedOf<A>::type>(a);
  return Apply<op>::to_sign(a < 0 ? -1 : left < b ? -1 : left == b ? 0 : 1);
}
template <Comparison op, typename A, typename B>
bool holds(const A& a, const B& b, OperandsTag<Operands::unsigned_and_signed>) {
  const auto right = static_cast<typename UnsignedOf<B>::type>(b);
  return Apply<op>::to_sign(b < 0 ? 1 : a < right ? -1 : a == right ? 0 : 1);
}
template <Comparison op, typename A, typename B>
bool holds(const A& a, const B& b, OperandsTag<Operands::other>) {
  return Apply<op>::to(a, b);
}

// `a op b`: C strings by their contents, integers of mixed signs by their values.
template <Comparison op, typename A, typename B>
bool holds(const A& a, const B& b) {
  return holds<op>(a, b, OperandsTag<operands_of<A, B>()>{});
}

// A failure's expression and both values.
template <typename A, typename B>
void show_operands(CheckFailure& failure, const char* expression, const A& a, const B& b) {
  failure.expression(expression);
  show_value(failure.value_line("   left"), a);
  show_value(failure.value_line("  right"), b);
}

template <typename A, typename B, typename... Context>
HWSUITE_COLD_ void comparison_failed(const CheckSite& site, const char* expression, const A& a,
                                     const B& b, const Context&... context) {
  bool stop = false;
  {
    CheckFailure failure(site);
    show_operands(failure, expression, a, b);
    stop = record_failure(failure, context...);
  }
  stop_if(stop);
}

// A check without context, and one with context, which takes the context, then the end. The
// check's kind (`fatal`: an HW_ASSERT) is a template argument, as the comparison is, which
// costs each check's call one argument fewer to compile than a run-time one.
template <Comparison op, bool fatal, typename A, typename B>
void compare(const char* file, int line, const char* expression, const A& a,
             const B& b HWSUITE_NO_CONTEXT_) {
  if (!holds<op>(a, b)) {
    comparison_failed(CheckSite{file, line, fatal}, expression, a, b);
  }
}
template <Comparison op, bool fatal, typename A, typename B, typename First, typename Second,
          typename... Context>
void compare(const char* file, int line, const char* expression, const A& a, const B& b,
             const First& first, const Second& second, const Context&... context) {
  if (!holds<op>(a, b)) {
    comparison_failed(CheckSite{file, line, fatal}, expression, a, b, first, second, context...);
  }
}

// HW_ASSERT(c) and HW_CHECK(c) take their condition apart as `Decomposer() <= c`. Since `<=`
// binds tighter than `==` and `!=` and as tight as `<` (from the left), one comparison `a OP b`
// becomes `(Decomposer() <= a) OP b`: a LeftOperand, then a DecomposedComparison that keeps
// both operands, compared by the rules of HW_CHECK_EQ and the others and shown as they show
// them. Anything else (`a && b`, `a == b || c`, a call, a plain value) ends as one value of its
// own, tested as a condition; the operands of && and || are tested by the built-in operators,
// so they still stop early.
template <Comparison op, typename L, typename R>
struct DecomposedComparison {
  const L& left;
  const R& right;

  // A comparison inside && , || or ?: is tested by the same rules.
  explicit operator bool() const { return holds<op>(left, right); }

  // `a == b == c` and the like: refused, naming the fix.
  template <typename T>
  bool operator==(const T&) const {
    static_assert(sizeof(T) == 0,
                  "HW_CHECK and HW_ASSERT take one comparison: write `(a == b) == c` with "
                  "parentheses to compare the result of a comparison");
    return false;
  }
  template <typename T>
  bool operator!=(const T& other) const {
    return *this == other;
  }
};

// The operators are free functions that take the LeftOperand by value (a pointer, in a
// register), so that a check makes no temporary for them: each costs the check one plain call.
template <typename L>
struct LeftOperand {
  const L& value_;

  // A plain value, or the left operand of && , || or ?:.
  explicit operator bool() const { return static_cast<bool>(value_); }

  const L& value() const { return value_; }

  // `a & b`, `a | b` and `a ^ b` bind looser than comparisons: their value as written.
  template <typename R>
  auto operator&(const R& right) const -> decltype(declared_value<const L&>() & right) {
    return value_ & right;
  }
  template <typename R>
  auto operator|(const R& right) const -> decltype(declared_value<const L&>() | right) {
    return value_ | right;
  }
  template <typename R>
  auto operator^(const R& right) const -> decltype(declared_value<const L&>() ^ right) {
    return value_ ^ right;
  }
};

template <typename L, typename R>
DecomposedComparison<Comparison::eq, L, R> operator==(LeftOperand<L> left, const R& right) {
  return {left.value_, right};
}
template <typename L, typename R>
DecomposedComparison<Comparison::ne, L, R> operator!=(LeftOperand<L> left, const R& right) {
  return {left.value_, right};
}
template <typename L, typename R>
DecomposedComparison<Comparison::lt, L, R> operator<(LeftOperand<L> left, const R& right) {
  return {left.value_, right};
}
template <typename L, typename R>
DecomposedComparison<Comparison::le, L, R> operator<=(LeftOperand<L> left, const R& right) {
  return {left.value_, right};
}
template <typename L, typename R>
DecomposedComparison<Comparison::gt, L, R> operator>(LeftOperand<L> left, const R& right) {
  return {left.value_, right};
}
template <typename L, typename R>
DecomposedComparison<Comparison::ge, L, R> operator>=(LeftOperand<L> left, const R& right) {
  return {left.value_, right};
}

struct Decomposer {};
template <typename L>
LeftOperand<L> operator<=(Decomposer, const L& left) {
  return {left};
}

// One comparison: fails as HW_CHECK_EQ and the others do, showing both values. Without context
// and with it.
template <bool fatal, Comparison op, typename L, typename R>
void check_condition(const char* file, int line, const char* expression,
                     DecomposedComparison<op, L, R> condition HWSUITE_NO_CONTEXT_) {
  if (!holds<op>(condition.left, condition.right)) {
    comparison_failed(CheckSite{file, line, fatal}, expression, condition.left, condition.right);
  }
}
template <bool fatal, Comparison op, typename L, typename R, typename First, typename Second,
          typename... Context>
void check_condition(const char* file, int line, const char* expression,
                     DecomposedComparison<op, L, R> condition, const First& first,
                     const Second& second, const Context&... context) {
  if (!holds<op>(condition.left, condition.right)) {
    comparison_failed(CheckSite{file, line, fatal}, expression, condition.left, condition.right,
                      first, second, context...);
  }
}

// Any other condition (a plain value among them), as a whole.
template <bool fatal, typename T>
void check_condition(const char* file, int line, const char* expression,
                     const T& condition HWSUITE_NO_CONTEXT_) {
  if (!static_cast<bool>(condition)) {
    condition_failed(file, line, fatal, expression);
  }
}
template <bool fatal, typename T, typename First, typename Second, typename... Context>
void check_condition(const char* file, int line, const char* expression, const T& condition,
                     const First& first, const Second& second, const Context&... context) {
  if (!static_cast<bool>(condition)) {
    condition_failed(file, line, fatal, expression, first, second, context...);
  }
}

// HW_ASSERT_FALSE and HW_CHECK_FALSE: the same, failing when the condition holds.
template <Comparison op, typename L, typename R, typename... Context>
void check_false(const char* file, int line, bool fatal, const char* expression,
                 const DecomposedComparison<op, L, R>& condition, const Context&... context) {
  if (holds<op>(condition.left, condition.right)) {
    comparison_failed(CheckSite{file, line, fatal}, expression, condition.left, condition.right,
                      context...);
  }
}
template <typename T, typename... Context>
void check_false(const char* file, int line, bool fatal, const char* expression, const T& condition,
                 const Context&... context) {
  if (static_cast<bool>(condition)) {
    condition_failed(file, line, fatal, expression, context...);
  }
}

// |a - b|, computed in the widest floating type of a, b and the tolerance (at least double).
template <typename T, typename A, typename B>
std::common_type_t<A, B, T, double> distance(const A& a, const B& b) {
  using Wide = std::common_type_t<A, B, T, double>;
  const Wide left = static_cast<Wide>(a);
  const Wide right = static_cast<Wide>(b);
  return left > right ? left - right : right - left;
}

// The difference of a failed HW_ASSERT_NEAR. Two infinities of one sign have none: their
// difference is undefined rather than a number.
template <typename Wide>
void show_difference(ValueText& text, Wide difference, Wide left, Wide right) {
  if (difference != difference && left == right) {
    ValueWriter(text).write("undefined (both values are the same infinity)");
  } else {
    show_value(text, difference);
  }
}

template <typename A, typename B, typename T, typename... Context>
HWSUITE_COLD_ void near_failed(const CheckSite& site, const char* expression, const A& a,
                               const B& b, const T& tolerance, const Context&... context) {
  using Wide = std::common_type_t<A, B, T, double>;
  bool stop = false;
  {
    CheckFailure failure(site);
    show_operands(failure, expression, a, b);
    show_difference(failure.value_line("  difference"), distance<T>(a, b), static_cast<Wide>(a),
                    static_cast<Wide>(b));
    show_value(failure.value_line("  tolerance"), tolerance);
    stop = record_failure(failure, context...);
  }
  stop_if(stop);
}

template <bool fatal, typename A, typename B, typename T>
void near(const char* file, int line, const char* expression, const A& a, const B& b,
          const T& tolerance HWSUITE_NO_CONTEXT_) {
  const auto difference = distance<T>(a, b);
  if (!(difference <= static_cast<decltype(difference)>(tolerance))) {
    near_failed(CheckSite{file, line, fatal}, expression, a, b, tolerance);
  }
}
template <bool fatal, typename A, typename B, typename T, typename First, typename Second,
          typename... Context>
void near(const char* file, int line, const char* expression, const A& a, const B& b,
          const T& tolerance, const First& first, const Second& second, const Context&... context) {
  const auto difference = distance<T>(a, b);
  if (!(difference <= static_cast<decltype(difference)>(tolerance))) {
    near_failed(CheckSite{file, line, fatal}, expression, a, b, tolerance, first, second,
                context...);
  }
}

// The exception being handled, as "TYPE: \"what()\"" (or "TYPE"), into `text`. The harness's
// own stop is passed on (rethrown) rather than described.
void describe_current_exception(ValueText& text);

// What an exception check expects: nothing thrown, an exception of the type named by its second
// argument, or any exception (a check written without a type).
enum class Expected { nothing, type, any };

// Writes an exception check's expression, "EXPRESSION throws TYPE", "EXPRESSION throws an
// exception" or "EXPRESSION does not throw", from the text of all its macro's arguments: the
// expression and the type are the first two, up to commas outside parentheses and literals, as
// the preprocessor splits them.
void write_exception_check(CheckFailure& failure, const char* arguments, Expected expected);

// An exception check's failures: nothing thrown, the wrong exception, or (for a check that
// nothing is thrown) anything at all. Called inside the catch of what was thrown.
template <typename... Context>
bool exception_failed(const CheckSite& site, const char* arguments, Expected expected, bool thrown,
                      const Context&... context) {
  CheckFailure failure(site);
  write_exception_check(failure, arguments, expected);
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
bool what_failed(const CheckSite& site, Expected thrown, const char* arguments,
                 const char* expected, const Context&... context) {
  CheckFailure failure(site);
  write_exception_check(failure, arguments, thrown);
  failure.expression(" with ");
  describe_c_string(failure.expression_value(), expected);
  describe_current_exception(failure.value_line("  thrown"));
  add_context(failure, context...);
  return failure.record();
}

// HW_ASSERT_THROWS_MESSAGE: the caught exception's what() is to equal `expected`.
bool same_text(const char* text, const char* expected);

// The text of the exception being handled: the what() of a std::exception, or a thrown
// std::string, std::string_view or C string; null for any other exception. The harness's own
// stop passes through (is rethrown). The text lasts until the next call on the thread.
const char* current_exception_text();

// Rethrows the exception being handled when it is the harness's own stop (a fatal check inside
// an exception check's expression); returns for any other.
void pass_stop_through();
template <typename... Context>
bool message_failed(const CheckSite& site, Expected thrown, const char* arguments,
                    const char* expected, const Context&... context) {
  CheckFailure failure(site);
  write_exception_check(failure, arguments, thrown);
  failure.expression(" with message ");
  describe_c_string(failure.expression_value(), expected);
  describe_current_exception(failure.value_line("  thrown"));
  add_context(failure, context...);
  return failure.record();
}

// Writes each of `context` into `text` as a check's context arguments are written.
inline void show_contexts(ValueText&) {}
template <typename First, typename... Rest>
void show_contexts(ValueText& text, const First& first, const Rest&... rest) {
  show_context(text, first);
  show_contexts(text, rest...);
}

// Writes the name of the `index`-th of the comma-separated `names` (as HW_CAPTURE's
// arguments were written) and " := ", after a new line for all but the first.
void capture_name(ValueText& text, const char* names, unsigned long index);
inline void show_captures(ValueText&, const char*, unsigned long) {}
template <typename First, typename... Rest>
void show_captures(ValueText& text, const char* names, unsigned long index, const First& first,
                   const Rest&... rest) {
  capture_name(text, names, index);
  show_value(text, first);
  show_captures(text, names, index + 1, rest...);
}

// One HW_INFO or HW_CAPTURE in force on the thread that made it, from its construction to its
// destruction. It keeps only a callable that writes its text, called when a check fails.
class ScopedContext {
 public:
  ScopedContext(void (*write)(const void* source, ValueText& text), const void* source);
  ~ScopedContext();
  ScopedContext(const ScopedContext&) = delete;
  ScopedContext& operator=(const ScopedContext&) = delete;

  void (*write_)(const void* source, ValueText& text);
  const void* source_;
  const ScopedContext* previous_;
};

template <typename Write>
void write_scoped_context(const void* source, ValueText& text) {
  (*static_cast<const Write*>(source))(text);
}

// HW_CHECK_FAILS: runs a statement with the failures recorded on this thread kept apart from
// the test's, a fatal one ending the statement only.
class CapturedFailures {
 public:
  CapturedFailures();
  ~CapturedFailures();
  CapturedFailures(const CapturedFailures&) = delete;
  CapturedFailures& operator=(const CapturedFailures&) = delete;
  // Runs `statement` through `body`, keeping the failures it records on this thread.
  void run(void (*body)(const void* statement), const void* statement);
  // True when the text of a kept failure contains `text`.
  bool contain(const char* text) const;
  // The kept failures' texts, or "none".
  void describe(ValueText& text) const;

 private:
  void* state_;
};

template <typename Statement>
void run_statement(const void* statement) {
  (*static_cast<const Statement*>(statement))();
}

// Writes the first of the comma-separated macro arguments `arguments` (as #__VA_ARGS__ wrote
// them) as the failure's expression.
void write_first_argument(CheckFailure& failure, const char* arguments);

template <typename... Context>
void check_fails(const CheckSite& site, const char* arguments, void (*run)(const void*),
                 const void* statement, const char* text, const Context&... context) {
  bool stop = false;
  {
    CapturedFailures captured;
    captured.run(run, statement);
    if (!captured.contain(text)) {
      CheckFailure failure(site);
      write_first_argument(failure, arguments);
      failure.expression(" fails with ");
      describe_c_string(failure.expression_value(), text);
      captured.describe(failure.value_line("  failures"));
      stop = record_failure(failure, context...);
    }
  }
  stop_if(stop);
}

// True when `a` and `b` are at most 4 units in the last place apart; never for a NaN.
bool within_four_ulps(float a, float b);
bool within_four_ulps(double a, double b);

template <typename A, typename B>
struct FloatEqType {
  using type =
      typename std::conditional<std::is_same<A, float>::value && std::is_same<B, float>::value,
                                float, double>::type;
};

template <typename A, typename B, typename... Context>
void float_eq(const char* file, int line, bool fatal, const char* expression, const A& a,
              const B& b, const Context&... context) {
  using Type = typename FloatEqType<A, B>::type;
  if (!within_four_ulps(static_cast<Type>(a), static_cast<Type>(b))) {
    comparison_failed(CheckSite{file, line, fatal}, expression, a, b, context...);
  }
}

// True when `value` is within `margin` of `expected`, or within `epsilon` times |expected|.
bool approximately(double value, double expected, double epsilon, double margin);

// HW_ASSERT_DIES, HW_ASSERT_EXITS and their HW_CHECK forms: runs a statement in a child
// process forked at the check, and judges how the child ended and what it wrote to its
// standard error.
class DeathTest {
 public:
  // `expected_status` is the exit status the child is to end with, or -1 for any signal or
  // non-zero status; `text` is what its standard error is to contain (a C string).
  DeathTest(const CheckSite& site, const char* statement, int expected_status, const char* text);
  ~DeathTest();
  DeathTest(const DeathTest&) = delete;
  DeathTest& operator=(const DeathTest&) = delete;

  // Forks the child. True in the child, which is to run the statement and then call
  // child_returned (or child_threw from a catch); false in this process once the child ended.
  bool in_child();
  // The child's ends, straight to the system: no exit handler runs and no buffer is flushed.
  [[noreturn]] void child_returned();
  [[noreturn]] void child_threw();

  // Records the check's failure when the child did not end as expected, with `context`, and
  // stops the test when the check is fatal.
  template <typename... Context>
  void judge(const Context&... context) {
    bool stop = false;
    if (!passed_) {
      CheckFailure failure(site_);
      describe(failure);
      stop = record_failure(failure, context...);
    }
    stop_if(stop);
  }

 private:
  void describe(CheckFailure& failure);

  CheckSite site_;
  const char* statement_;
  int expected_status_;
  const char* text_;
  bool passed_ = false;
  void* child_ = nullptr;  // the harness's record of the child: how it ended, what it wrote
};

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

// A number compared with a tolerance, made by hwsuite::approx: `x == approx(0.5)` holds when
// |x - 0.5| <= epsilon * 0.5, or when |x - 0.5| <= margin. The epsilon is relative, by default
// 100 times the machine epsilon of approx's argument (float's for a float, else double's); the
// margin is absolute, 0 by default. A NaN equals nothing.
class Approx {
 public:
  Approx(double value, double epsilon) : value_(value), epsilon_(epsilon), margin_(0) {}
  // The same number with another relative tolerance, or with an absolute margin.
  Approx epsilon(double epsilon) const {
    Approx changed = *this;
    changed.epsilon_ = epsilon;
    return changed;
  }
  Approx margin(double margin) const {
    Approx changed = *this;
    changed.margin_ = margin;
    return changed;
  }
  double value() const { return value_; }

  template <typename T, typename = typename std::enable_if<std::is_arithmetic<T>::value>::type>
  friend bool operator==(const T& value, const Approx& approx) {
    return detail::approximately(static_cast<double>(value), approx.value_, approx.epsilon_,
                                 approx.margin_);
  }
  template <typename T, typename = typename std::enable_if<std::is_arithmetic<T>::value>::type>
  friend bool operator==(const Approx& approx, const T& value) {
    return value == approx;
  }
  template <typename T, typename = typename std::enable_if<std::is_arithmetic<T>::value>::type>
  friend bool operator!=(const T& value, const Approx& approx) {
    return !(value == approx);
  }
  template <typename T, typename = typename std::enable_if<std::is_arithmetic<T>::value>::type>
  friend bool operator!=(const Approx& approx, const T& value) {
    return !(value == approx);
  }

 private:
  double value_;
  double epsilon_;
  double margin_;
};

inline Approx approx(float value) {
  return Approx(static_cast<double>(value), 100 * static_cast<double>(__FLT_EPSILON__));
}
template <typename T>
Approx approx(const T& value) {
  return Approx(static_cast<double>(value), 100 * __DBL_EPSILON__);
}

template <>
struct Printer<Approx> {
  // A template, so that the value's printing is made only for a file that shows one.
  template <typename Writer>
  static void print(Writer& out, const Approx& value) {
    out.write("approx(").value(value.value()).write(")");
  }
};

// Records a failure in the running test, for a mock library, a check of one's own or a
// callback: `text` is shown as it is, after "FILE:LINE: ". It may be called from the thread
// that runs the test or from a thread the test started. A `fatal` failure then stops the test
// (or ends the thread the test started) as a failed HW_ASSERT does, by throwing the harness's
// stop: pass false where a throw cannot go, as in a destructor.
void report_failure(const char* file, int line, const char* text, bool fatal);

// Keeps the compiler from optimising away a value a benchmark computes.
template <typename T>
inline void do_not_optimize(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

// A test's own time limit, in whole seconds, as a marker's last argument: a test in a worker
// still running at it is stopped there and fails; one run in process fails when it returns
// past it. The nearest of this limit and the run's own limits applies.
constexpr detail::TestOptions time_limit(unsigned long seconds) {
  return detail::TestOptions{seconds * 1000};
}

// The same for a typed test, given after its types: HW_TEST_TYPES(name, T, int, long,
// hwsuite::time_limit_of<300>).
template <unsigned long Seconds>
using time_limit_of = detail::TypedOption<Seconds * 1000>;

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
//
// The names of an anonymous namespace stay visible after it closes, as if declared around it.
// So a suite declared in one is of another name, hwsuite_anonymous_suite_, which only the
// markers inside an anonymous namespace look up (they know where they are from the name the
// compiler gives a function of theirs), falling back to the suite around it. Each HW_SUITE
// declares both names, one of them a fallback that only a scope with no other suite uses.
namespace hwsuite {
namespace detail {

// A suite declared in an anonymous namespace: its name, and the full name of a function
// declared beside it, which shows where it is.
struct AnonymousSuite {
  const char* name;
  const char* where;
};

// Whether a function's full name, as __PRETTY_FUNCTION__ gives it, puts the function in an
// anonymous namespace ("{anonymous}::" with g++, "(anonymous namespace)::" with clang).
constexpr bool in_anonymous_namespace(const char* function) {
  for (unsigned long i = 0; function[i] != '\0'; ++i) {
    if (function[i] == '{' || function[i] == '(') {
      const char* word = "anonymous";
      unsigned long at = 0;
      while (word[at] != '\0' && function[i + 1 + at] == word[at]) {
        ++at;
      }
      if (word[at] == '\0') {
        return true;
      }
    }
  }
  return false;
}

// Where the namespaces of a function's full name end: at its last "::" (0 when it has none).
constexpr unsigned long scope_end(const char* function) {
  unsigned long end = 0;
  for (unsigned long i = 0; function[i] != '\0'; ++i) {
    if (function[i] == ':' && function[i + 1] == ':') {
      end = i;
    }
  }
  return end;
}

// Whether the function `inner` is declared in the namespace of `outer`, or one inside it (the
// two are declared alike, so that their full names differ only from their namespaces on).
constexpr bool declared_within(const char* inner, const char* outer) {
  const unsigned long outer_end = scope_end(outer);
  if (outer_end == 0 || scope_end(inner) < outer_end) {
    return false;
  }
  for (unsigned long i = 0; i < outer_end; ++i) {
    if (inner[i] != outer[i]) {
      return false;
    }
  }
  return inner[outer_end] == ':';
}

// The suite of a marker: the suite of an anonymous namespace that the marker is in, else the
// suite of its scope.
constexpr const char* marker_suite(AnonymousSuite anonymous, const char* (*where)(),
                                   const char* suite) {
  return anonymous.name != nullptr && declared_within(where(), anonymous.where) ? anonymous.name
                                                                                : suite;
}

// The parameter of a suite's two functions: `int` for the one of its name; for the other, a
// type that 0 converts to only through a constructor, so that it is chosen only when nothing
// else is found, and gives what was there before: the suite around an anonymous namespace,
// or no anonymous suite.
struct SuiteFallback {
  constexpr SuiteFallback(int) {}  // NOLINT: converts from 0 on purpose
};
template <bool Chosen>
struct SuiteParameter {
  using type = int;
};
template <>
struct SuiteParameter<false> {
  using type = SuiteFallback;
};

}  // namespace detail
}  // namespace hwsuite

constexpr const char* hwsuite_suite_(long) { return ""; }
constexpr ::hwsuite::detail::AnonymousSuite hwsuite_anonymous_suite_(long) {
  return {nullptr, nullptr};
}

#define HWSUITE_CONCAT_(a, b) a##b
#define HWSUITE_LINE_CONCAT_(a, line) HWSUITE_CONCAT_(a, line)
#define HWSUITE_EXPAND_(macro, args) macro args

// Each marker first defines a function that shows where it is (its full name, as
// __PRETTY_FUNCTION__ gives it, names its namespaces). Its name says what to do when a test's
// name is used twice in one scope, so that the compiler's first error, a redefinition, names
// the fix. (HWSUITE_TEST_ spells it out.)
#define HWSUITE_WHERE_(name) HWSUITE_CONCAT_(hwsuite_rename_one_of_two_tests_named_, name)
#define HWSUITE_ONCE_(name)                                             \
  [[gnu::unused]] static constexpr const char* HWSUITE_WHERE_(name)() { \
    return __PRETTY_FUNCTION__;                                         \
  }

// The section holds one pointer per declared test; `used` keeps it from being dropped. `id`
// makes the names of what the marker declares; `suite_text` and `name_text` are C strings known
// when compiling, the suite's name and the test's as written (the harness joins them into the
// full name).
#define HWSUITE_ENTRY_(id, suite_text, name_text, kind, message, test_function, bench_function, \
                       table, options)                                                          \
  static const ::hwsuite::detail::TestEntry HWSUITE_CONCAT_(hwsuite_entry_, id) = {             \
      name_text,     suite_text,                                                                \
      __FILE__,      __LINE__,                                                                  \
      kind,          message,                                                                   \
      test_function, bench_function,                                                            \
      table,         ::hwsuite::detail::time_limit_ms_of(options)};                             \
  [[gnu::used, gnu::section("hwsuite_tests")]] static const ::hwsuite::detail::TestEntry* const \
  HWSUITE_CONCAT_(hwsuite_entry_pointer_, id) = &HWSUITE_CONCAT_(hwsuite_entry_, id)

// The suite of a marker in the current scope, whose HWSUITE_ONCE_ was given `id`.
#define HWSUITE_SCOPE_SUITE_(id)                                                    \
  ::hwsuite::detail::marker_suite(hwsuite_anonymous_suite_(0), &HWSUITE_WHERE_(id), \
                                  hwsuite_suite_(0))

// A marker of the current scope's suite, named by the identifier `name`.
#define HWSUITE_DECLARE_(name, kind, message, test_function, bench_function, table, options) \
  HWSUITE_ENTRY_(name, HWSUITE_SCOPE_SUITE_(name), #name, kind, message, test_function,      \
                 bench_function, table, options)

// A test, a function of no arguments: the marker of HW_TEST, written out in one macro since a
// file may hold thousands (each macro that a marker goes through costs the compiler its
// arguments again). `kind` names a TestKind.
#define HWSUITE_TEST_(name, kind, message, options)                                             \
  [[gnu::unused]] static constexpr const char* hwsuite_rename_one_of_two_tests_named_##name() { \
    return __PRETTY_FUNCTION__;                                                                 \
  }                                                                                             \
  static void hwsuite_test_##name();                                                            \
  static const ::hwsuite::detail::TestEntry hwsuite_entry_##name = {                            \
      #name,                                                                                    \
      ::hwsuite::detail::marker_suite(hwsuite_anonymous_suite_(0),                              \
                                      &hwsuite_rename_one_of_two_tests_named_##name,            \
                                      hwsuite_suite_(0)),                                       \
      __FILE__,                                                                                 \
      __LINE__,                                                                                 \
      ::hwsuite::detail::TestKind::kind,                                                        \
      message,                                                                                  \
      &hwsuite_test_##name,                                                                     \
      nullptr,                                                                                  \
      nullptr,                                                                                  \
      ::hwsuite::detail::time_limit_ms_of(options)};                                            \
  [[gnu::used, gnu::section("hwsuite_tests")]] static const ::hwsuite::detail::TestEntry* const \
      hwsuite_entry_pointer_##name = &hwsuite_entry_##name;                                     \
  static void hwsuite_test_##name()

#define HWSUITE_PLAIN_(name, options, ...) HWSUITE_TEST_(name, test, nullptr, options)

#define HWSUITE_IGNORED_(name, options, ...) HWSUITE_TEST_(name, ignored, nullptr, options)

#define HWSUITE_SELECT_SHOULD_FAIL_(name, message, options, ...) \
  HWSUITE_TEST_(name, should_fail, message, options)

// Names the tests declared after it in the current scope (the file, or a namespace, anonymous
// or not) "SUITE::NAME". A suite's name is one identifier or several joined by "::"; one suite
// per scope.
#define HW_SUITE(...)                                                                          \
  struct hwsuite_one_HW_SUITE_per_scope__put_the_tests_of_another_suite_in_a_namespace {};     \
  static_assert(::hwsuite::detail::is_suite_name(#__VA_ARGS__),                                \
                "HW_SUITE takes identifiers joined by ::, such as HW_SUITE(codec::ini)");      \
  [[gnu::unused]] static constexpr const char* HWSUITE_LINE_CONCAT_(hwsuite_suite_where_,      \
                                                                    __LINE__)() {              \
    return __PRETTY_FUNCTION__;                                                                \
  }                                                                                            \
  static constexpr const char* HWSUITE_LINE_CONCAT_(hwsuite_outer_suite_, __LINE__) =          \
      hwsuite_suite_(0);                                                                       \
  [[gnu::unused]] static constexpr const char* hwsuite_suite_(                                 \
      ::hwsuite::detail::SuiteParameter<!::hwsuite::detail::in_anonymous_namespace(            \
          HWSUITE_LINE_CONCAT_(hwsuite_suite_where_, __LINE__)())>::type) {                    \
    return ::hwsuite::detail::in_anonymous_namespace(                                          \
               HWSUITE_LINE_CONCAT_(hwsuite_suite_where_, __LINE__)())                         \
               ? HWSUITE_LINE_CONCAT_(hwsuite_outer_suite_, __LINE__)                          \
               : #__VA_ARGS__;                                                                 \
  }                                                                                            \
  [[gnu::unused]] static constexpr ::hwsuite::detail::AnonymousSuite hwsuite_anonymous_suite_( \
      ::hwsuite::detail::SuiteParameter<::hwsuite::detail::in_anonymous_namespace(             \
          HWSUITE_LINE_CONCAT_(hwsuite_suite_where_, __LINE__)())>::type) {                    \
    return ::hwsuite::detail::in_anonymous_namespace(                                          \
               HWSUITE_LINE_CONCAT_(hwsuite_suite_where_, __LINE__)())                         \
               ? ::hwsuite::detail::AnonymousSuite{#__VA_ARGS__,                               \
                                                   HWSUITE_LINE_CONCAT_(hwsuite_suite_where_,  \
                                                                        __LINE__)()}           \
               : ::hwsuite::detail::AnonymousSuite{nullptr, nullptr};                          \
  }                                                                                            \
  static_assert(true, "")

// Every marker of a test takes the test's options as an optional last argument:
//   HW_TEST(loads_the_index, hwsuite::time_limit(300)) { ... }

// A test: a function that takes no arguments.
#define HW_TEST(...) HWSUITE_PLAIN_(__VA_ARGS__, nullptr, )

// A test that passes only when its body fails (an assertion, HW_FAIL, or an exception); when a
// message is given (it may be nullptr), the failure text must contain it.
#define HW_TEST_SHOULD_FAIL(...) HWSUITE_SELECT_SHOULD_FAIL_(__VA_ARGS__, nullptr, nullptr, )

// A test that normal runs ignore; --ignored or --include-ignored runs it.
#define HW_TEST_IGNORED(...) HWSUITE_IGNORED_(__VA_ARGS__, nullptr, )

// A test of the suite `suite` (identifiers joined by "::"), whatever the scope's suite:
// "SUITE::NAME". For a file that holds several suites.
#define HW_TEST_IN(...) HWSUITE_EXPAND_(HWSUITE_IN_, (__LINE__, __VA_ARGS__, nullptr, ))
#define HWSUITE_IN_(line, suite, name, options, ...)                                            \
  static_assert(::hwsuite::detail::is_suite_name(#suite),                                       \
                "HW_TEST_IN takes a suite of identifiers joined by ::, then the test's name, "  \
                "such as HW_TEST_IN(codec::ini, reads_a_line)");                                \
  HWSUITE_ONCE_(in_##line##_##name)                                                             \
  static void hwsuite_test_in_##line##_##name();                                                \
  HWSUITE_ENTRY_(in_##line##_##name, #suite, #name, ::hwsuite::detail::TestKind::test, nullptr, \
                 &hwsuite_test_in_##line##_##name, nullptr, nullptr, options);                  \
  static void hwsuite_test_in_##line##_##name()

// A test named by a sentence: HW_TEST_CASE("reads a file with no final line feed"). The text is
// the test's name in its suite: printable UTF-8 without a control character, [, ] or ;.
#define HW_TEST_CASE(...) HWSUITE_EXPAND_(HWSUITE_CASE_, (__LINE__, __VA_ARGS__, nullptr, ))
#define HWSUITE_CASE_(line, text, options, ...)                                                  \
  static_assert(::hwsuite::detail::is_test_text(text),                                           \
                "HW_TEST_CASE takes a test's name as a string literal of printable UTF-8 text "  \
                "without a control character, [, ] or ;");                                       \
  HWSUITE_ONCE_(case_##line)                                                                     \
  static void hwsuite_test_case_##line();                                                        \
  HWSUITE_ENTRY_(case_##line, HWSUITE_SCOPE_SUITE_(case_##line), text,                           \
                 ::hwsuite::detail::TestKind::test, nullptr, &hwsuite_test_case_##line, nullptr, \
                 nullptr, options);                                                              \
  static void hwsuite_test_case_##line()

// What the class of a fixture's test finds on its fixture, with the fixture's own access: its
// SetUp() and TearDown() members, and its static SetUpTestSuite() and TearDownTestSuite().
#define HWSUITE_FIXTURE_STEPS_                                                          \
  template <typename S>                                                                 \
  static auto hwsuite_set_up(S& test, int)->decltype(test.SetUp(), void()) {            \
    test.SetUp();                                                                       \
  }                                                                                     \
  template <typename S>                                                                 \
  static void hwsuite_set_up(S&, long) {}                                               \
  template <typename S>                                                                 \
  static auto hwsuite_tear_down(S& test, int)->decltype(test.TearDown(), void()) {      \
    test.TearDown();                                                                    \
  }                                                                                     \
  template <typename S>                                                                 \
  static void hwsuite_tear_down(S&, long) {}                                            \
  template <typename S>                                                                 \
  static constexpr auto hwsuite_suite_set_up(int)->decltype(S::SetUpTestSuite(),        \
                                                            &S::SetUpTestSuite) {       \
    return &S::SetUpTestSuite;                                                          \
  }                                                                                     \
  template <typename S>                                                                 \
  static constexpr ::hwsuite::detail::SuiteStep hwsuite_suite_set_up(long) {            \
    return nullptr;                                                                     \
  }                                                                                     \
  template <typename S>                                                                 \
  static constexpr auto hwsuite_suite_tear_down(int)->decltype(S::TearDownTestSuite(),  \
                                                               &S::TearDownTestSuite) { \
    return &S::TearDownTestSuite;                                                       \
  }                                                                                     \
  template <typename S>                                                                 \
  static constexpr ::hwsuite::detail::SuiteStep hwsuite_suite_tear_down(long) {         \
    return nullptr;                                                                     \
  }

// The class of a fixture's test: derived from the fixture, with the body as a member.
#define HWSUITE_FIXTURE_CLASS_(fixture, test_class) \
  namespace {                                       \
  struct test_class final : fixture {               \
    void hwsuite_body();                            \
    HWSUITE_FIXTURE_STEPS_                          \
  };                                                \
  }

// A test on a fresh `fixture` (a default-constructible class): its constructor and SetUp() are
// the set-up, its TearDown() and destructor the tear-down, which run whether the body passed,
// failed or threw; its static SetUpTestSuite() runs before the first of its tests in a process,
// and TearDownTestSuite() when the process has run its tests. The body is a member function of
// a class derived from the fixture, so it uses the members directly.
#define HW_TEST_F(...) HWSUITE_FIXTURE_(__VA_ARGS__, nullptr, )
#define HWSUITE_FIXTURE_(fixture, name, options, ...)                                              \
  HWSUITE_ONCE_(name)                                                                              \
  static_assert(::std::is_default_constructible<fixture>::value,                                   \
                "HW_TEST_F needs a fixture with a default constructor, its set-up: give " #fixture \
                " one, or default values to its members");                                         \
  HWSUITE_FIXTURE_CLASS_(fixture, HWSUITE_CONCAT_(hwsuite_fixture_, name))                         \
  HWSUITE_DECLARE_(name, ::hwsuite::detail::TestKind::test, nullptr,                               \
                   &::hwsuite::detail::run_fixture_test<HWSUITE_CONCAT_(hwsuite_fixture_, name)>,  \
                   nullptr, nullptr, options);                                                     \
  void HWSUITE_CONCAT_(hwsuite_fixture_, name)::hwsuite_body()

// A test on a fixture, named by a sentence as HW_TEST_CASE names one.
#define HW_TEST_CASE_F(...) HWSUITE_EXPAND_(HWSUITE_CASE_F_, (__LINE__, __VA_ARGS__, nullptr, ))
#define HWSUITE_CASE_F_(line, fixture, text, options, ...)                                   \
  HWSUITE_ONCE_(case_##line)                                                                 \
  static_assert(::hwsuite::detail::is_test_text(text),                                       \
                "HW_TEST_CASE_F takes a fixture, then a test's name as a string literal of " \
                "printable UTF-8 text without a control character, [, ] or ;");              \
  HWSUITE_FIXTURE_CLASS_(fixture, hwsuite_fixture_case_##line)                               \
  HWSUITE_ENTRY_(case_##line, HWSUITE_SCOPE_SUITE_(case_##line), text,                       \
                 ::hwsuite::detail::TestKind::test, nullptr,                                 \
                 &::hwsuite::detail::run_fixture_test<hwsuite_fixture_case_##line>, nullptr, \
                 nullptr, options);                                                          \
  void hwsuite_fixture_case_##line::hwsuite_body()

// The cases of the table `table` of the test `name`, made once: the array or container itself,
// or what the function returns, called when this is first called.
#define HWSUITE_TABLE_CASES_(name, table)                                          \
  static const auto& HWSUITE_CONCAT_(hwsuite_cases_, name)() {                     \
    static const auto& cases = ::hwsuite::detail::make_cases(table);               \
    return cases;                                                                  \
  }                                                                                \
  using HWSUITE_CONCAT_(hwsuite_element_, name) = ::hwsuite::detail::TableElement< \
      typename std::remove_reference<decltype(HWSUITE_CONCAT_(hwsuite_cases_, name)())>::type>

// One test per element of `table`, named "NAME::LABEL": LABEL is the element's `name` member
// when it is a string, else its index from 0. `table` is an array or a std::array, of a size
// known when compiling, or a function that returns a range of cases (a std::vector, say), called
// when a listing or run first selects the table. The body sees the element as `element`, a
// const reference.
#define HW_TEST_EACH(...) HWSUITE_EACH_(__VA_ARGS__, nullptr, )
#define HWSUITE_EACH_(name, table, element, options, ...)                                         \
  HWSUITE_ONCE_(name)                                                                             \
  static_assert(!::hwsuite::detail::IsGrowable<decltype(table)>::value,                           \
                "HW_TEST_EACH takes a table of a size known when compiling (an array or a "       \
                "std::array): for a std::vector, pass a function that returns the vector");       \
  static_assert(::hwsuite::detail::IsGrowable<decltype(table)>::value ||                          \
                    ::hwsuite::detail::table_size(table) != 0,                                    \
                "HW_TEST_EACH needs a table of one element or more: this one has none");          \
  HWSUITE_TABLE_CASES_(name, table);                                                              \
  static void HWSUITE_CONCAT_(hwsuite_each_,                                                      \
                              name)(const HWSUITE_CONCAT_(hwsuite_element_, name)&);              \
  static void HWSUITE_CONCAT_(hwsuite_each_run_, name)(unsigned long index) {                     \
    HWSUITE_CONCAT_(hwsuite_each_, name)                                                          \
    (::hwsuite::detail::element_at(HWSUITE_CONCAT_(hwsuite_cases_, name)(), index));              \
  }                                                                                               \
  static ::hwsuite::detail::CaseLabel HWSUITE_CONCAT_(hwsuite_each_label_,                        \
                                                      name)(unsigned long index) {                \
    return ::hwsuite::detail::numbered(::hwsuite::detail::label_of(::hwsuite::detail::element_at( \
                                           HWSUITE_CONCAT_(hwsuite_cases_, name)(), index)),      \
                                       index);                                                    \
  }                                                                                               \
  static unsigned long HWSUITE_CONCAT_(hwsuite_each_load_, name)() {                              \
    return ::hwsuite::detail::table_size(HWSUITE_CONCAT_(hwsuite_cases_, name)());                \
  }                                                                                               \
  static constexpr ::hwsuite::detail::TableCases HWSUITE_CONCAT_(hwsuite_each_table_, name) = {   \
      ::hwsuite::detail::constant_size(table), &HWSUITE_CONCAT_(hwsuite_each_run_, name),         \
      &HWSUITE_CONCAT_(hwsuite_each_label_, name),                                                \
      ::hwsuite::detail::loader_of(table, &HWSUITE_CONCAT_(hwsuite_each_load_, name)), nullptr};  \
  HWSUITE_DECLARE_(name, ::hwsuite::detail::TestKind::test, nullptr, nullptr, nullptr,            \
                   &HWSUITE_CONCAT_(hwsuite_each_table_, name), options);                         \
  static void HWSUITE_CONCAT_(hwsuite_each_, name)(                                               \
      [[gnu::unused]] const HWSUITE_CONCAT_(hwsuite_element_, name) & element)

// One test per pair of an element of `first_table` and one of `second_table` (each as
// HW_TEST_EACH takes it), named "NAME::FIRST_LABEL::SECOND_LABEL", in the order of the first
// table, then the second. The body sees the elements as `first` and `second`.
#define HW_TEST_EACH_PAIR(...) HWSUITE_EACH_PAIR_(__VA_ARGS__, nullptr, )
#define HWSUITE_EACH_PAIR_(name, first_table, first, second_table, second, options, ...)         \
  HWSUITE_ONCE_(name)                                                                            \
  HWSUITE_TABLE_CASES_(HWSUITE_CONCAT_(first_, name), first_table);                              \
  HWSUITE_TABLE_CASES_(HWSUITE_CONCAT_(second_, name), second_table);                            \
  static void HWSUITE_CONCAT_(hwsuite_each_, name)(                                              \
      const HWSUITE_CONCAT_(hwsuite_element_first_, name)&,                                      \
      const HWSUITE_CONCAT_(hwsuite_element_second_, name)&);                                    \
  static unsigned long HWSUITE_CONCAT_(hwsuite_each_second_size_, name)() {                      \
    return ::hwsuite::detail::table_size(HWSUITE_CONCAT_(hwsuite_cases_second_, name)());        \
  }                                                                                              \
  static void HWSUITE_CONCAT_(hwsuite_each_run_, name)(unsigned long index) {                    \
    const unsigned long hwsuite_size = HWSUITE_CONCAT_(hwsuite_each_second_size_, name)();       \
    HWSUITE_CONCAT_(hwsuite_each_, name)                                                         \
    (::hwsuite::detail::element_at(HWSUITE_CONCAT_(hwsuite_cases_first_, name)(),                \
                                   index / hwsuite_size),                                        \
     ::hwsuite::detail::element_at(HWSUITE_CONCAT_(hwsuite_cases_second_, name)(),               \
                                   index % hwsuite_size));                                       \
  }                                                                                              \
  static ::hwsuite::detail::CaseLabel HWSUITE_CONCAT_(hwsuite_each_label_,                       \
                                                      name)(unsigned long index) {               \
    const unsigned long hwsuite_at = index / HWSUITE_CONCAT_(hwsuite_each_second_size_, name)(); \
    return ::hwsuite::detail::numbered(                                                          \
        ::hwsuite::detail::label_of(::hwsuite::detail::element_at(                               \
            HWSUITE_CONCAT_(hwsuite_cases_first_, name)(), hwsuite_at)),                         \
        hwsuite_at);                                                                             \
  }                                                                                              \
  static ::hwsuite::detail::CaseLabel HWSUITE_CONCAT_(hwsuite_each_second_label_,                \
                                                      name)(unsigned long index) {               \
    const unsigned long hwsuite_at = index % HWSUITE_CONCAT_(hwsuite_each_second_size_, name)(); \
    return ::hwsuite::detail::numbered(                                                          \
        ::hwsuite::detail::label_of(::hwsuite::detail::element_at(                               \
            HWSUITE_CONCAT_(hwsuite_cases_second_, name)(), hwsuite_at)),                        \
        hwsuite_at);                                                                             \
  }                                                                                              \
  static unsigned long HWSUITE_CONCAT_(hwsuite_each_load_, name)() {                             \
    return ::hwsuite::detail::table_size(HWSUITE_CONCAT_(hwsuite_cases_first_, name)()) *        \
           HWSUITE_CONCAT_(hwsuite_each_second_size_, name)();                                   \
  }                                                                                              \
  static constexpr ::hwsuite::detail::TableCases HWSUITE_CONCAT_(hwsuite_each_table_, name) = {  \
      0, &HWSUITE_CONCAT_(hwsuite_each_run_, name), &HWSUITE_CONCAT_(hwsuite_each_label_, name), \
      &HWSUITE_CONCAT_(hwsuite_each_load_, name),                                                \
      &HWSUITE_CONCAT_(hwsuite_each_second_label_, name)};                                       \
  HWSUITE_DECLARE_(name, ::hwsuite::detail::TestKind::test, nullptr, nullptr, nullptr,           \
                   &HWSUITE_CONCAT_(hwsuite_each_table_, name), options);                        \
  static void HWSUITE_CONCAT_(hwsuite_each_, name)(                                              \
      [[gnu::unused]] const HWSUITE_CONCAT_(hwsuite_element_first_, name) & first,               \
      [[gnu::unused]] const HWSUITE_CONCAT_(hwsuite_element_second_, name) & second)

// The table of a typed test: one case per type, labelled with the type as written.
#define HWSUITE_TYPED_TABLE_(name, ...)                                                          \
  HWSUITE_ONCE_(name)                                                                            \
  static void HWSUITE_CONCAT_(hwsuite_typed_run_, name)(unsigned long index) {                   \
    ::hwsuite::detail::run_typed<HWSUITE_CONCAT_(hwsuite_typed_, name), __VA_ARGS__>(index);     \
  }                                                                                              \
  static ::hwsuite::detail::CaseLabel HWSUITE_CONCAT_(hwsuite_typed_label_,                      \
                                                      name)(unsigned long index) {               \
    return ::hwsuite::detail::type_label(#__VA_ARGS__, index);                                   \
  }                                                                                              \
  static constexpr ::hwsuite::detail::TableCases HWSUITE_CONCAT_(hwsuite_typed_table_, name) = { \
      ::hwsuite::detail::TypeCount<__VA_ARGS__>::value,                                          \
      &HWSUITE_CONCAT_(hwsuite_typed_run_, name), &HWSUITE_CONCAT_(hwsuite_typed_label_, name),  \
      nullptr, nullptr};                                                                         \
  HWSUITE_DECLARE_(name, ::hwsuite::detail::TestKind::test, nullptr, nullptr, nullptr,           \
                   &HWSUITE_CONCAT_(hwsuite_typed_table_, name),                                 \
                   (::hwsuite::detail::TypeCount<__VA_ARGS__>::options()))

// One test per type, named "NAME::TYPE" with the type as written: HW_TEST_TYPES(name, T, int,
// long, std::string); the body sees the type as `type_name` (T). Options, such as
// hwsuite::time_limit_of<300>, may follow the types.
#define HW_TEST_TYPES(name, type_name, ...)      \
  namespace {                                    \
  struct HWSUITE_CONCAT_(hwsuite_typed_, name) { \
    template <typename type_name>                \
    static void run();                           \
  };                                             \
  }                                              \
  HWSUITE_TYPED_TABLE_(name, __VA_ARGS__);       \
  template <typename type_name>                  \
  void HWSUITE_CONCAT_(hwsuite_typed_, name)::run()

// HW_TEST_TYPES on a fixture, a class template of one type: HW_TEST_F_TYPES(Fixture, name, T,
// int, long). The body is a member of a class derived from Fixture<T>: it reaches the fixture's
// members through `this->`.
#define HW_TEST_F_TYPES(fixture, name, type_name, ...)                                             \
  namespace {                                                                                      \
  template <typename type_name>                                                                    \
  struct HWSUITE_CONCAT_(hwsuite_fixture_, name) final : fixture<type_name> {                      \
    void hwsuite_body();                                                                           \
    HWSUITE_FIXTURE_STEPS_                                                                         \
  };                                                                                               \
  struct HWSUITE_CONCAT_(hwsuite_typed_, name) {                                                   \
    template <typename type_name>                                                                  \
    static void run() {                                                                            \
      ::hwsuite::detail::run_fixture_test < HWSUITE_CONCAT_(hwsuite_fixture_, name) < type_name >> \
          ();                                                                                      \
    }                                                                                              \
  };                                                                                               \
  }                                                                                                \
  HWSUITE_TYPED_TABLE_(name, __VA_ARGS__);                                                         \
  template <typename type_name>                                                                    \
  void HWSUITE_CONCAT_(hwsuite_fixture_, name)<type_name>::hwsuite_body()

// A benchmark: a function of one argument, the ::hwsuite::Bencher named `bench`.
#define HW_BENCH(name, bench)                                                      \
  HWSUITE_ONCE_(name)                                                              \
  static void HWSUITE_CONCAT_(hwsuite_bench_, name)(::hwsuite::Bencher & bench);   \
  HWSUITE_DECLARE_(name, ::hwsuite::detail::TestKind::benchmark, nullptr, nullptr, \
                   &HWSUITE_CONCAT_(hwsuite_bench_, name), nullptr, nullptr);      \
  static void HWSUITE_CONCAT_(hwsuite_bench_, name)(::hwsuite::Bencher & bench)

// Checks. An HW_ASSERT* that fails ends the test; an HW_CHECK* that fails records its failure
// and the test goes on, to fail at its end. Each failure names the expression, shows the values
// it compared, and gives its file and line. Every check takes optional further arguments after
// its own, appended to its failure as context: text as it is, other values as a comparison
// shows them. See the README's "Checks" for what each one shows.
#define HWSUITE_SITE_(fatal) \
  ::hwsuite::detail::CheckSite { __FILE__, __LINE__, fatal }

// Each check's macro takes all its arguments as `...` and passes them on with a ContextEnd
// after them, so that a check without context is a complete call in every standard (an empty
// variable argument needs C++20).
#define HWSUITE_END_ ::hwsuite::detail::k_context_end

// `Decomposer() <= a == b` is what -Wparentheses warns of; here it is meant.
#define HWSUITE_DECOMPOSE_BEGIN_ \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wparentheses\"")
#define HWSUITE_DECOMPOSE_END_ _Pragma("GCC diagnostic pop")

// The condition is shown as "!(CONDITION)".
#define HWSUITE_FALSE_(fatal, condition, ...)                       \
  do {                                                              \
    HWSUITE_DECOMPOSE_BEGIN_ ::hwsuite::detail::check_false(        \
        __FILE__, __LINE__, fatal, "!(" #condition ")",             \
        ::hwsuite::detail::Decomposer() <= condition, __VA_ARGS__); \
    HWSUITE_DECOMPOSE_END_                                          \
  } while (false)

// The name of `compare` is in parentheses, so that the comma between its template arguments
// does not split the arguments of a macro that a check is passed to, such as HW_CHECK_FAILS.
// HW_ASSERT, HW_CHECK, the comparisons and HW_*_NEAR pass an empty argument after their own and
// the context, so that the variable argument is never left out, which needs C++20. From C++20
// __VA_OPT__ passes the context and its end only when there is context; before, the end always
// follows.
#if __cplusplus >= 202002L
#define HWSUITE_CONDITION_(fatal, condition, ...)                                             \
  do {                                                                                        \
    HWSUITE_DECOMPOSE_BEGIN_ ::hwsuite::detail::check_condition<fatal>(                       \
        __FILE__, __LINE__, #condition,                                                       \
        ::hwsuite::detail::Decomposer{} <= condition __VA_OPT__(, __VA_ARGS__ HWSUITE_END_)); \
    HWSUITE_DECOMPOSE_END_                                                                    \
  } while (false)
#define HWSUITE_COMPARE_(fatal, op, sign, left, right, ...)                                  \
  (::hwsuite::detail::compare<::hwsuite::detail::Comparison::op,                             \
                              fatal>)(__FILE__, __LINE__, #left " " sign " " #right, (left), \
                                      (right)__VA_OPT__(, __VA_ARGS__ HWSUITE_END_))
#define HWSUITE_NEAR_(fatal, left, right, tolerance, ...)                                       \
  ::hwsuite::detail::near<fatal>(__FILE__, __LINE__, "|" #left " - " #right "| <= " #tolerance, \
                                 (left), (right),                                               \
                                 (tolerance)__VA_OPT__(, __VA_ARGS__ HWSUITE_END_))
#else
#define HWSUITE_CONDITION_(fatal, condition, ...)                                     \
  do {                                                                                \
    HWSUITE_DECOMPOSE_BEGIN_ ::hwsuite::detail::check_condition<fatal>(               \
        __FILE__, __LINE__, #condition, ::hwsuite::detail::Decomposer{} <= condition, \
        __VA_ARGS__ HWSUITE_END_);                                                    \
    HWSUITE_DECOMPOSE_END_                                                            \
  } while (false)
#define HWSUITE_COMPARE_(fatal, op, sign, left, right, ...)                                  \
  (::hwsuite::detail::compare<::hwsuite::detail::Comparison::op, fatal>)(__FILE__, __LINE__, \
                                                                         #left " " sign      \
                                                                               " " #right,   \
                                                                         (left), (right),    \
                                                                         __VA_ARGS__ HWSUITE_END_)
#define HWSUITE_NEAR_(fatal, left, right, tolerance, ...)                                       \
  ::hwsuite::detail::near<fatal>(__FILE__, __LINE__, "|" #left " - " #right "| <= " #tolerance, \
                                 (left), (right), (tolerance), __VA_ARGS__ HWSUITE_END_)
#endif

#define HW_ASSERT(...) HWSUITE_CONDITION_(true, __VA_ARGS__, )
#define HW_ASSERT_EQ(...) HWSUITE_COMPARE_(true, eq, "==", __VA_ARGS__, )
#define HW_ASSERT_NE(...) HWSUITE_COMPARE_(true, ne, "!=", __VA_ARGS__, )
#define HW_ASSERT_LT(...) HWSUITE_COMPARE_(true, lt, "<", __VA_ARGS__, )
#define HW_ASSERT_LE(...) HWSUITE_COMPARE_(true, le, "<=", __VA_ARGS__, )
#define HW_ASSERT_GT(...) HWSUITE_COMPARE_(true, gt, ">", __VA_ARGS__, )
#define HW_ASSERT_GE(...) HWSUITE_COMPARE_(true, ge, ">=", __VA_ARGS__, )
// |left - right| <= tolerance; a failure shows both values, the difference and the tolerance.
#define HW_ASSERT_NEAR(...) HWSUITE_NEAR_(true, __VA_ARGS__, )

#define HW_CHECK(...) HWSUITE_CONDITION_(false, __VA_ARGS__, )
// HW_ASSERT_FALSE(c, context...), HW_CHECK_FALSE: passes when `c` is false; one comparison
// shows both values, as in HW_CHECK.
#define HW_ASSERT_FALSE(...) HWSUITE_FALSE_(true, __VA_ARGS__, HWSUITE_END_)
#define HW_CHECK_FALSE(...) HWSUITE_FALSE_(false, __VA_ARGS__, HWSUITE_END_)
#define HW_CHECK_EQ(...) HWSUITE_COMPARE_(false, eq, "==", __VA_ARGS__, )
#define HW_CHECK_NE(...) HWSUITE_COMPARE_(false, ne, "!=", __VA_ARGS__, )
#define HW_CHECK_LT(...) HWSUITE_COMPARE_(false, lt, "<", __VA_ARGS__, )
#define HW_CHECK_LE(...) HWSUITE_COMPARE_(false, le, "<=", __VA_ARGS__, )
#define HW_CHECK_GT(...) HWSUITE_COMPARE_(false, gt, ">", __VA_ARGS__, )
#define HW_CHECK_GE(...) HWSUITE_COMPARE_(false, ge, ">=", __VA_ARGS__, )
#define HW_CHECK_NEAR(...) HWSUITE_NEAR_(false, __VA_ARGS__, )

// The exception checks pass the text of all their arguments, as written (#__VA_ARGS__, macros
// not expanded), and the harness takes the expression and the type from it on failure.
#define HWSUITE_THROWS_(fatal, arguments, expression, Type, ...)                                   \
  do {                                                                                             \
    bool hwsuite_failed_ = false;                                                                  \
    try {                                                                                          \
      static_cast<void>(expression);                                                               \
      hwsuite_failed_ = ::hwsuite::detail::exception_failed(                                       \
          HWSUITE_SITE_(fatal), arguments, ::hwsuite::detail::Expected::type, false, __VA_ARGS__); \
    } catch (const Type&) {                                                                        \
    } catch (...) {                                                                                \
      hwsuite_failed_ = ::hwsuite::detail::exception_failed(                                       \
          HWSUITE_SITE_(fatal), arguments, ::hwsuite::detail::Expected::type, true, __VA_ARGS__);  \
    }                                                                                              \
    if (hwsuite_failed_) {                                                                         \
      ::hwsuite::detail::stop_test();                                                              \
    }                                                                                              \
  } while (false)

// Any exception: only "nothing thrown" fails.
#define HWSUITE_THROWS_ANY_(fatal, arguments, expression)                                          \
  do {                                                                                             \
    bool hwsuite_failed_ = false;                                                                  \
    try {                                                                                          \
      static_cast<void>(expression);                                                               \
      hwsuite_failed_ = ::hwsuite::detail::exception_failed(                                       \
          HWSUITE_SITE_(fatal), arguments, ::hwsuite::detail::Expected::any, false, HWSUITE_END_); \
    } catch (...) {                                                                                \
      ::hwsuite::detail::pass_stop_through();                                                      \
    }                                                                                              \
    if (hwsuite_failed_) {                                                                         \
      ::hwsuite::detail::stop_test();                                                              \
    }                                                                                              \
  } while (false)

// `test` is the detail function that judges what() against `text` (contains, or same_text for
// the _MESSAGE forms), `failed` the one that records a mismatch.
#define HWSUITE_THROWS_WITH_(fatal, test, failed, arguments, expression, Type, text, ...)          \
  do {                                                                                             \
    bool hwsuite_failed_ = false;                                                                  \
    try {                                                                                          \
      static_cast<void>(expression);                                                               \
      hwsuite_failed_ = ::hwsuite::detail::exception_failed(                                       \
          HWSUITE_SITE_(fatal), arguments, ::hwsuite::detail::Expected::type, false, __VA_ARGS__); \
    } catch (const Type& hwsuite_exception_) {                                                     \
      if (!::hwsuite::detail::test(hwsuite_exception_.what(), (text))) {                           \
        hwsuite_failed_ =                                                                          \
            ::hwsuite::detail::failed(HWSUITE_SITE_(fatal), ::hwsuite::detail::Expected::type,     \
                                      arguments, (text), __VA_ARGS__);                             \
      }                                                                                            \
    } catch (...) {                                                                                \
      hwsuite_failed_ = ::hwsuite::detail::exception_failed(                                       \
          HWSUITE_SITE_(fatal), arguments, ::hwsuite::detail::Expected::type, true, __VA_ARGS__);  \
    }                                                                                              \
    if (hwsuite_failed_) {                                                                         \
      ::hwsuite::detail::stop_test();                                                              \
    }                                                                                              \
  } while (false)

// The same without a type: the text of any exception (what() of a std::exception, or a thrown
// string) is judged; an exception without a text fails.
#define HWSUITE_THROWS_TEXT_(fatal, test, failed, arguments, expression, text)                     \
  do {                                                                                             \
    bool hwsuite_failed_ = false;                                                                  \
    try {                                                                                          \
      static_cast<void>(expression);                                                               \
      hwsuite_failed_ = ::hwsuite::detail::exception_failed(                                       \
          HWSUITE_SITE_(fatal), arguments, ::hwsuite::detail::Expected::any, false, HWSUITE_END_); \
    } catch (...) {                                                                                \
      if (!::hwsuite::detail::test(::hwsuite::detail::current_exception_text(), (text))) {         \
        hwsuite_failed_ =                                                                          \
            ::hwsuite::detail::failed(HWSUITE_SITE_(fatal), ::hwsuite::detail::Expected::any,      \
                                      arguments, (text), HWSUITE_END_);                            \
      }                                                                                            \
    }                                                                                              \
    if (hwsuite_failed_) {                                                                         \
      ::hwsuite::detail::stop_test();                                                              \
    }                                                                                              \
  } while (false)

#define HWSUITE_NO_THROW_(fatal, arguments, expression, ...)                                      \
  do {                                                                                            \
    bool hwsuite_failed_ = false;                                                                 \
    try {                                                                                         \
      static_cast<void>(expression);                                                              \
    } catch (...) {                                                                               \
      hwsuite_failed_ = ::hwsuite::detail::exception_failed(HWSUITE_SITE_(fatal), arguments,      \
                                                            ::hwsuite::detail::Expected::nothing, \
                                                            true, __VA_ARGS__);                   \
    }                                                                                             \
    if (hwsuite_failed_) {                                                                        \
      ::hwsuite::detail::stop_test();                                                             \
    }                                                                                             \
  } while (false)

// ONE, TWO or MORE, by the number of arguments (up to 30): the exception checks written
// without a type take one argument fewer, and no context.
#define HWSUITE_ARGUMENT_COUNT_(...)                                                              \
  HWSUITE_EXPAND_(HWSUITE_PICK_31ST_,                                                             \
                  (__VA_ARGS__, MORE, MORE, MORE, MORE, MORE, MORE, MORE, MORE, MORE, MORE, MORE, \
                   MORE, MORE, MORE, MORE, MORE, MORE, MORE, MORE, MORE, MORE, MORE, MORE, MORE,  \
                   MORE, MORE, MORE, MORE, TWO, ONE, ))
#define HWSUITE_PICK_31ST_(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, \
                           a17, a18, a19, a20, a21, a22, a23, a24, a25, a26, a27, a28, a29, a30,  \
                           chosen, ...)                                                           \
  chosen
#define HWSUITE_BY_COUNT_(prefix, ...) \
  HWSUITE_LINE_CONCAT_(prefix, HWSUITE_ARGUMENT_COUNT_(__VA_ARGS__))

#define HWSUITE_THROWS_ONE(fatal, arguments, expression) \
  HWSUITE_THROWS_ANY_(fatal, arguments, expression)
#define HWSUITE_THROWS_TWO(fatal, arguments, ...) \
  HWSUITE_THROWS_(fatal, arguments, __VA_ARGS__, HWSUITE_END_)
#define HWSUITE_THROWS_MORE HWSUITE_THROWS_TWO

#define HWSUITE_THROWS_TEXT_ONE(fatal, test, failed, arguments, expression)                      \
  static_assert(sizeof(arguments) == 0,                                                          \
                "an exception check with a text takes (expression, text) or (expression, Type, " \
                "text, context...)")
#define HWSUITE_THROWS_TEXT_TWO(fatal, test, failed, arguments, expression, text) \
  HWSUITE_THROWS_TEXT_(fatal, test, failed, arguments, expression, text)
#define HWSUITE_THROWS_TEXT_MORE(fatal, test, failed, arguments, ...) \
  HWSUITE_THROWS_WITH_(fatal, test, failed, arguments, __VA_ARGS__, HWSUITE_END_)

// HW_ASSERT_THROWS(expression, Type, context...), HW_CHECK_THROWS: passes when `expression`
// throws `Type` (or a class derived from it); a failure shows what was thrown instead, or that
// nothing was. Without a type, HW_CHECK_THROWS(expression) passes on any exception.
#define HW_ASSERT_THROWS(...) \
  HWSUITE_BY_COUNT_(HWSUITE_THROWS_, __VA_ARGS__)(true, #__VA_ARGS__, __VA_ARGS__)
#define HW_CHECK_THROWS(...) \
  HWSUITE_BY_COUNT_(HWSUITE_THROWS_, __VA_ARGS__)(false, #__VA_ARGS__, __VA_ARGS__)

// HW_ASSERT_THROWS_WITH(expression, Type, text, context...), HW_CHECK_THROWS_WITH: ... and the
// exception's what() contains `text` (a C string, or a matcher of <hwsuite/matchers.h>).
// Without a type, (expression, text): the text of any exception (what(), or a thrown string).
#define HW_ASSERT_THROWS_WITH(...)                     \
  HWSUITE_BY_COUNT_(HWSUITE_THROWS_TEXT_, __VA_ARGS__) \
  (true, contains, what_failed, #__VA_ARGS__, __VA_ARGS__)
#define HW_CHECK_THROWS_WITH(...)                      \
  HWSUITE_BY_COUNT_(HWSUITE_THROWS_TEXT_, __VA_ARGS__) \
  (false, contains, what_failed, #__VA_ARGS__, __VA_ARGS__)

// HW_ASSERT_THROWS_MESSAGE(expression, Type, text, context...), HW_CHECK_THROWS_MESSAGE: ...
// and the exception's what() is exactly `text`. Without a type, (expression, text), as
// Catch2's and doctest's CHECK_THROWS_WITH.
#define HW_ASSERT_THROWS_MESSAGE(...)                  \
  HWSUITE_BY_COUNT_(HWSUITE_THROWS_TEXT_, __VA_ARGS__) \
  (true, same_text, message_failed, #__VA_ARGS__, __VA_ARGS__)
#define HW_CHECK_THROWS_MESSAGE(...)                   \
  HWSUITE_BY_COUNT_(HWSUITE_THROWS_TEXT_, __VA_ARGS__) \
  (false, same_text, message_failed, #__VA_ARGS__, __VA_ARGS__)

// HW_ASSERT_NO_THROW(expression, context...), HW_CHECK_NO_THROW: passes when `expression`
// throws nothing; a failure shows what was thrown.
#define HW_ASSERT_NO_THROW(...) HWSUITE_NO_THROW_(true, #__VA_ARGS__, __VA_ARGS__, HWSUITE_END_)
#define HW_CHECK_NO_THROW(...) HWSUITE_NO_THROW_(false, #__VA_ARGS__, __VA_ARGS__, HWSUITE_END_)

// HW_ASSERT_FLOAT_EQ(a, b, context...), HW_CHECK_FLOAT_EQ: a and b are within 4 units in the
// last place of each other (as float when both are float, else as double); NaN equals nothing.
#define HWSUITE_FLOAT_EQ_(fatal, left, right, ...)                                                \
  ::hwsuite::detail::float_eq(__FILE__, __LINE__, fatal, #left " == " #right " (4 ulps)", (left), \
                              (right), __VA_ARGS__)
#define HW_ASSERT_FLOAT_EQ(...) HWSUITE_FLOAT_EQ_(true, __VA_ARGS__, HWSUITE_END_)
#define HW_CHECK_FLOAT_EQ(...) HWSUITE_FLOAT_EQ_(false, __VA_ARGS__, HWSUITE_END_)

// Context for every check that fails after it in the same scope on the same thread, shown on
// a line of its own below the check's: HW_INFO takes text and values as a check's context
// arguments do; HW_CAPTURE(x, y) shows each as "x := VALUE". The arguments are kept as
// references and written only when a check fails, so they show the values of that moment.
#define HWSUITE_JOIN_(a, b) HWSUITE_CONCAT_(a, b)
#define HWSUITE_SCOPED_CONTEXT_(id, write)                                             \
  const auto HWSUITE_CONCAT_(id, _write) = write;                                      \
  const ::hwsuite::detail::ScopedContext id(                                           \
      &::hwsuite::detail::write_scoped_context<decltype(HWSUITE_CONCAT_(id, _write))>, \
      &HWSUITE_CONCAT_(id, _write))
#define HW_INFO(...)                                                                      \
  HWSUITE_SCOPED_CONTEXT_(HWSUITE_JOIN_(hwsuite_info_, __COUNTER__),                      \
                          [&](::hwsuite::detail::ValueText& hwsuite_text_) {              \
                            ::hwsuite::detail::show_contexts(hwsuite_text_, __VA_ARGS__); \
                          })
#define HW_CAPTURE(...)                                                                      \
  HWSUITE_SCOPED_CONTEXT_(HWSUITE_JOIN_(hwsuite_capture_, __COUNTER__),                      \
                          [&](::hwsuite::detail::ValueText& hwsuite_text_) {                 \
                            ::hwsuite::detail::show_captures(hwsuite_text_, #__VA_ARGS__, 0, \
                                                             __VA_ARGS__);                   \
                          })

// HW_CHECK_FAILS(statement, text, context...): passes when `statement` records a failure (of a
// check, HW_FAIL or hwsuite::report_failure) whose text contains `text`, on the thread that
// runs it. The statement's failures are then not the test's, and a fatal one ends the
// statement only.
#define HW_CHECK_FAILS(...) HWSUITE_CHECK_FAILS_(#__VA_ARGS__, __VA_ARGS__, HWSUITE_END_)
#define HWSUITE_CHECK_FAILS_(arguments, statement, text, ...)                                 \
  do {                                                                                        \
    const auto hwsuite_statement_ = [&] { statement; };                                       \
    ::hwsuite::detail::check_fails(                                                           \
        HWSUITE_SITE_(false), arguments,                                                      \
        &::hwsuite::detail::run_statement<decltype(hwsuite_statement_)>, &hwsuite_statement_, \
        (text), __VA_ARGS__);                                                                 \
  } while (false)

// HW_FAIL(message, context...): ends the test with a failure carrying `message` (a C string),
// then the context.
#define HW_FAIL(...) HWSUITE_FAIL_(__VA_ARGS__, HWSUITE_END_)
#define HWSUITE_FAIL_(message, ...) \
  ::hwsuite::detail::fail(__FILE__, __LINE__, (message), __VA_ARGS__)

// Death tests: the statement runs in a child process forked at the check, which ends as soon
// as the statement does, never returning into the test (the statement is the body of a
// lambda, so that even a `return` in it ends only the statement). A failure shows how the
// child ended and what it wrote. See the README's "Death tests" for what a statement may do
// when tests run in process.
#define HWSUITE_DEATH_(fatal, statement, status, text, expression, ...)                            \
  do {                                                                                             \
    ::hwsuite::detail::DeathTest hwsuite_death_(HWSUITE_SITE_(fatal), expression, status, (text)); \
    if (hwsuite_death_.in_child()) {                                                               \
      try {                                                                                        \
        [&]() { statement; }();                                                                    \
      } catch (...) {                                                                              \
        hwsuite_death_.child_threw();                                                              \
      }                                                                                            \
      hwsuite_death_.child_returned();                                                             \
    }                                                                                              \
    hwsuite_death_.judge(__VA_ARGS__);                                                             \
  } while (false)
#define HWSUITE_DIES_(fatal, statement, text, ...) \
  HWSUITE_DEATH_(fatal, statement, -1, text, #statement, __VA_ARGS__)
#define HWSUITE_EXITS_(fatal, statement, status, text, ...) \
  HWSUITE_DEATH_(fatal, statement, status, text, #statement, __VA_ARGS__)

// HW_ASSERT_DIES(statement, text, context...): passes when the child is killed by a signal or
// exits with a non-zero status, and its standard error contains `text` (a C string; "" takes
// any).
#define HW_ASSERT_DIES(...) HWSUITE_DIES_(true, __VA_ARGS__, HWSUITE_END_)
// HW_ASSERT_EXITS(statement, status, text, context...): passes when the child exits with
// `status` and its standard error contains `text`.
#define HW_ASSERT_EXITS(...) HWSUITE_EXITS_(true, __VA_ARGS__, HWSUITE_END_)
#define HW_CHECK_DIES(...) HWSUITE_DIES_(false, __VA_ARGS__, HWSUITE_END_)
#define HW_CHECK_EXITS(...) HWSUITE_EXITS_(false, __VA_ARGS__, HWSUITE_END_)

// A section of a test's body: the block after it. The body runs once for each path through
// its sections, from the top each time (a fixture made afresh), and enters only the sections
// on that path, so that the code before a section is the shared set-up of all those inside it.
// Sections nest, and may sit in loops and under conditions. `name` is a C string.
#define HWSUITE_SECTION_GUARD_(line) HWSUITE_CONCAT_(hwsuite_section_, line)
#define HW_SECTION(name)                                                                         \
  if (const ::hwsuite::detail::SectionGuard HWSUITE_SECTION_GUARD_(__LINE__){__FILE__, __LINE__, \
                                                                             (name)})

// Ends the test here; it is reported as ignored, with `reason` (a C string). In a section it
// ends that path alone: the test is skipped when every path it ran skipped.
#define HW_SKIP(reason) ::hwsuite::detail::skip_test(__FILE__, __LINE__, (reason))
