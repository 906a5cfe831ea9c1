#pragma once
// Matchers: what HW_ASSERT_THAT and HW_CHECK_THAT test a value against, and what the exception
// checks test an exception's what() against in place of a text.
//
//   #include <hwsuite/matchers.h>
//
//   HW_CHECK_THAT(config, hwsuite::contains("port"));
//   HW_CHECK_THAT(ports, hwsuite::elements_are(80, hwsuite::any_of(443, 8443)));
//   HW_CHECK_THROWS_MESSAGE(parse(""), std::invalid_argument, hwsuite::starts_with("empty"));
//
// A matcher of one's own is any type with two const members: `bool match(const T& value)`,
// true when `value` matches, and `void describe(hwsuite::ValueWriter& out)`, which writes what
// a matching value is ("an even number"), shown after "expected: " when a check fails.
//
// This header is apart from <hwsuite/hwsuite.h> so that files without matchers do not pay for
// <string>; the regular expressions are compiled in the harness's library.

#include <string>
#include <type_traits>

#include "hwsuite/hwsuite.h"

namespace hwsuite {
namespace detail {

template <typename...>
struct AlwaysVoid {
  using type = void;
};

// A matcher: a type with a const `describe(ValueWriter&)`.
template <typename T, typename = void>
struct IsMatcher : std::false_type {};
template <typename T>
struct IsMatcher<T, typename AlwaysVoid<decltype(declared_value<const T&>().describe(
                        declared_value<ValueWriter&>()))>::type> : std::true_type {};

// Text: a C string, or a type with data() and size() of char (std::string, std::string_view).
struct Text {
  const char* data;
  unsigned long size;
  bool present;
};

template <typename T, typename = void>
struct IsStringLike : std::false_type {};
template <typename T>
struct IsStringLike<
    T, typename AlwaysVoid<decltype(static_cast<const char*>(declared_value<const T&>().data())),
                           decltype(declared_value<const T&>().size()),
                           decltype(declared_value<const T&>().length())>::type> : std::true_type {
};

template <typename T>
struct IsText
    : std::integral_constant<bool, IsStringLike<T>::value ||
                                       (std::is_convertible<const T&, const char*>::value &&
                                        !std::is_same<T, std::nullptr_t>::value)> {};

template <typename T>
Text text_of(const T& value, std::true_type) {
  return {value.data(), static_cast<unsigned long>(value.size()), true};
}
inline Text text_of(const char* value, std::false_type) {
  return {value, value == nullptr ? 0 : __builtin_strlen(value), value != nullptr};
}
template <typename T>
Text text_of(const T& value) {
  return text_of(value, IsStringLike<T>());
}

enum class TextTest : unsigned char { contains, starts_with, ends_with, matches };

// True when `text` passes `test` against `operand` (for `matches`, a regular expression in
// the ECMAScript grammar that the whole text must match; an invalid one matches nothing).
bool test_text(TextTest test, Text text, const std::string& operand);

// Writes what a text matcher expects: "a string containing "port"", ...
void describe_text_test(ValueWriter& out, TextTest test, const std::string& operand);

template <typename M>
void describe_matcher(ValueWriter& out, const M& matcher) {
  matcher.describe(out);
}

// Matchers of text: contains (of a text), starts_with, ends_with, matches.
class TextMatcher {
 public:
  TextMatcher(TextTest test, std::string operand) : test_(test), operand_(std::move(operand)) {}
  template <typename T>
  bool match(const T& value) const {
    return match(value, IsText<T>());
  }
  void describe(ValueWriter& out) const { describe_text_test(out, test_, operand_); }

 private:
  template <typename T>
  bool match(const T& value, std::true_type) const {
    const Text text = text_of(value);
    return text.present && test_text(test_, text, operand_);
  }
  template <typename T>
  bool match(const T&, std::false_type) const {
    return false;
  }
  TextTest test_;
  std::string operand_;
};

// A value, or a matcher, as an element of elements_are, all_of and the others: a value is
// matched by equality.
template <typename T>
class EqualsMatcher {
 public:
  explicit EqualsMatcher(const T& expected) : expected_(expected) {}
  template <typename V>
  bool match(const V& value) const {
    return holds<Comparison::eq>(value, expected_);
  }
  void describe(ValueWriter& out) const { out.write("equal to ").value(expected_); }

 private:
  T expected_;
};

template <typename T>
using Stored = typename std::decay<const T>::type;

template <typename T>
using AsMatcher = typename std::conditional<IsMatcher<Stored<T>>::value, Stored<T>,
                                            EqualsMatcher<Stored<T>>>::type;

// An element of a range that matches: contains(x) on a range.
template <typename M>
class RangeContainsMatcher {
 public:
  explicit RangeContainsMatcher(const M& element) : element_(element) {}
  template <typename R>
  bool match(const R& range) const {
    for (const auto& item : range) {
      if (element_.match(item)) {
        return true;
      }
    }
    return false;
  }
  void describe(ValueWriter& out) const {
    out.write("a range with an element ");
    element_.describe(out);
  }

 private:
  M element_;
};

// contains(x): a substring when x is text, else an element equal to x.
template <typename T, bool text = IsText<Stored<T>>::value>
struct ContainsOf {
  using type = RangeContainsMatcher<AsMatcher<T>>;
  static type make(const T& value) { return type(AsMatcher<T>(value)); }
};
template <typename T>
struct ContainsOf<T, true> {
  using type = TextMatcher;
  static type make(const T& value) {
    const Text text = text_of(value);
    return TextMatcher(TextTest::contains, std::string(text.data, text.size));
  }
};

template <typename M>
class EachMatcher {
 public:
  explicit EachMatcher(const M& element) : element_(element) {}
  template <typename R>
  bool match(const R& range) const {
    for (const auto& item : range) {
      if (!element_.match(item)) {
        return false;
      }
    }
    return true;
  }
  void describe(ValueWriter& out) const {
    out.write("a range whose every element is ");
    element_.describe(out);
  }

 private:
  M element_;
};

// A list of matchers, for elements_are, all_of and any_of.
template <typename... M>
struct MatcherList {
  template <typename It>
  bool match_elements(It it, It end) const {
    return it == end;
  }
  template <typename V>
  bool match_all(const V&) const {
    return true;
  }
  template <typename V>
  bool match_any(const V&) const {
    return false;
  }
  void describe(ValueWriter&, const char*, bool) const {}
};
template <typename M, typename... Rest>
struct MatcherList<M, Rest...> {
  M first;
  MatcherList<Rest...> rest;
  template <typename It>
  bool match_elements(It it, It end) const {
    if (it == end || !first.match(*it)) {
      return false;
    }
    ++it;
    return rest.match_elements(it, end);
  }
  template <typename V>
  bool match_all(const V& value) const {
    return first.match(value) && rest.match_all(value);
  }
  template <typename V>
  bool match_any(const V& value) const {
    return first.match(value) || rest.match_any(value);
  }
  void describe(ValueWriter& out, const char* separator, bool leading) const {
    if (leading) {
      out.write(separator);
    }
    first.describe(out);
    rest.describe(out, separator, true);
  }
};

inline MatcherList<> list_of() { return {}; }
template <typename T, typename... Rest>
MatcherList<AsMatcher<T>, AsMatcher<Rest>...> list_of(const T& first, const Rest&... rest) {
  return {AsMatcher<T>(first), list_of(rest...)};
}

template <typename... M>
class ElementsAreMatcher {
 public:
  explicit ElementsAreMatcher(const MatcherList<M...>& elements) : elements_(elements) {}
  template <typename R>
  bool match(const R& range) const {
    return elements_.match_elements(range.begin(), range.end());
  }
  void describe(ValueWriter& out) const {
    out.write("a range of exactly ");
    detail::describe_unsigned(out.text(), sizeof...(M));
    out.write(sizeof...(M) == 1 ? " element: " : " elements: ");
    elements_.describe(out, "; ", false);
  }

 private:
  MatcherList<M...> elements_;
};

template <bool all, typename... M>
class CombinedMatcher {
 public:
  explicit CombinedMatcher(const MatcherList<M...>& matchers) : matchers_(matchers) {}
  template <typename V>
  bool match(const V& value) const {
    return all ? matchers_.match_all(value) : matchers_.match_any(value);
  }
  void describe(ValueWriter& out) const { matchers_.describe(out, all ? " and " : " or ", false); }

 private:
  MatcherList<M...> matchers_;
};

template <typename M>
class NotMatcher {
 public:
  explicit NotMatcher(const M& matcher) : matcher_(matcher) {}
  template <typename V>
  bool match(const V& value) const {
    return !matcher_.match(value);
  }
  void describe(ValueWriter& out) const {
    out.write("not ");
    matcher_.describe(out);
  }

 private:
  M matcher_;
};

template <typename V, typename M, typename... Context>
void check_that(const char* file, int line, bool fatal, const char* expression, const V& value,
                const M& matcher, const Context&... context) {
  static_assert(IsMatcher<M>::value,
                "HW_CHECK_THAT and HW_ASSERT_THAT take a matcher: hwsuite::equals(x) to compare "
                "with a value, or a type with match(value) and describe(ValueWriter&)");
  bool stop = false;
  if (!matcher.match(value)) {
    CheckFailure failure(CheckSite{file, line, fatal});
    failure.expression(expression);
    show_value(failure.value_line("  value"), value);
    ValueWriter expected(failure.value_line("  expected"));
    matcher.describe(expected);
    stop = record_failure(failure, context...);
  }
  stop_if(stop);
}

// The exception checks with a matcher in place of the text.
template <typename M, typename = typename std::enable_if<IsMatcher<M>::value>::type>
bool contains(const char* what, const M& matcher) {
  return matcher.match(std::string(what != nullptr ? what : ""));
}
template <typename M, typename = typename std::enable_if<IsMatcher<M>::value>::type>
bool same_text(const char* what, const M& matcher) {
  return contains(what, matcher);
}
template <typename M, typename... Context,
          typename = typename std::enable_if<IsMatcher<M>::value>::type>
bool what_failed(const CheckSite& site, Expected thrown, const char* arguments, const M& matcher,
                 const Context&... context) {
  CheckFailure failure(site);
  write_exception_check(failure, arguments, thrown);
  failure.expression(" with what() ");
  ValueWriter expected(failure.expression_value());
  matcher.describe(expected);
  describe_current_exception(failure.value_line("  thrown"));
  add_context(failure, context...);
  return failure.record();
}
template <typename M, typename... Context,
          typename = typename std::enable_if<IsMatcher<M>::value>::type>
bool message_failed(const CheckSite& site, Expected thrown, const char* arguments, const M& matcher,
                    const Context&... context) {
  return what_failed(site, thrown, arguments, matcher, context...);
}

}  // namespace detail

// Equal to `expected`, by the rules of HW_CHECK_EQ.
template <typename T>
detail::EqualsMatcher<detail::Stored<T>> equals(const T& expected) {
  return detail::EqualsMatcher<detail::Stored<T>>(expected);
}

// A text containing `part`, when `part` is text; else a range with an element equal to (or
// matching) `part`.
template <typename T>
typename detail::ContainsOf<T>::type contains(const T& part) {
  return detail::ContainsOf<T>::make(part);
}

inline detail::TextMatcher starts_with(std::string prefix) {
  return detail::TextMatcher(detail::TextTest::starts_with, std::move(prefix));
}
inline detail::TextMatcher ends_with(std::string suffix) {
  return detail::TextMatcher(detail::TextTest::ends_with, std::move(suffix));
}
// A text that the regular expression `pattern` (ECMAScript grammar) matches whole.
inline detail::TextMatcher matches(std::string pattern) {
  return detail::TextMatcher(detail::TextTest::matches, std::move(pattern));
}

// A range whose every element equals (or matches) `element`.
template <typename T>
detail::EachMatcher<detail::AsMatcher<T>> each(const T& element) {
  return detail::EachMatcher<detail::AsMatcher<T>>(detail::AsMatcher<T>(element));
}

// A range of exactly these elements, in this order, each a value or a matcher.
template <typename... T>
detail::ElementsAreMatcher<detail::AsMatcher<T>...> elements_are(const T&... elements) {
  return detail::ElementsAreMatcher<detail::AsMatcher<T>...>(detail::list_of(elements...));
}

template <typename... T>
detail::CombinedMatcher<true, detail::AsMatcher<T>...> all_of(const T&... matchers) {
  return detail::CombinedMatcher<true, detail::AsMatcher<T>...>(detail::list_of(matchers...));
}

template <typename... T>
detail::CombinedMatcher<false, detail::AsMatcher<T>...> any_of(const T&... matchers) {
  return detail::CombinedMatcher<false, detail::AsMatcher<T>...>(detail::list_of(matchers...));
}

template <typename T>
detail::NotMatcher<detail::AsMatcher<T>> is_not(const T& matcher) {
  return detail::NotMatcher<detail::AsMatcher<T>>(detail::AsMatcher<T>(matcher));
}

}  // namespace hwsuite

// HW_ASSERT_THAT(value, matcher, context...), HW_CHECK_THAT: passes when `value` matches
// `matcher`; a failure shows the value and what was expected.
#define HWSUITE_THAT_(fatal, value, matcher, ...)                                                \
  ::hwsuite::detail::check_that(__FILE__, __LINE__, fatal, #value " matches " #matcher, (value), \
                                (matcher), __VA_ARGS__)
#define HW_ASSERT_THAT(...) HWSUITE_THAT_(true, __VA_ARGS__, HWSUITE_END_)
#define HW_CHECK_THAT(...) HWSUITE_THAT_(false, __VA_ARGS__, HWSUITE_END_)
