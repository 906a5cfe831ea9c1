/*
 * Builds the text of failed checks and the values they show. Each CheckFailure owns a heap Failure
 * that collects an expression, labelled value lines and a context line. record() flattens these
 * through record_of into one FailureRecord for record_failure, appending the text of every
 * ScopedContext in force on the thread. ScopedContext objects form a per-thread stack through
 * t_scoped_context and previous_, so they must end in the reverse order they began. The describe_*
 * functions render values into a ValueText, while the rest parses macro argument text, compares
 * floats by ulps and diverts failures into a CapturedFailures.
 */
#include "runner/assertions.h"

#include <cxxabi.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/decimal.h"
#include "base/utf8.h"
#include "runner/recorder.h"

namespace hwsuite {

ValueWriter& ValueWriter::write(const char* text) {
  // A null pointer is written as "(null)" instead of being read.
  text_->text += text != nullptr ? text : "(null)";
  return *this;
}

ValueWriter& ValueWriter::write(const char* data, unsigned long size) {
  // Appends exactly size bytes, embedded NULs included.
  text_->text.append(data, size);
  return *this;
}

namespace detail {

std::size_t& open_value_streams() {
  // A per-thread count; when a ValueText that opened a stream is destroyed, the count is set back
  // to the level that ValueText recorded.
  thread_local std::size_t open = 0;
  return open;
}

ValueText::~ValueText() {
  if (stream_open) {
    open_value_streams() = stream_level;
  }
}

namespace {

// A string value in double quotes, escaped as names and messages are (a line feed as \n), so
// that a value shows the same bytes in every report and a terminal never reads one as its own.
std::string quoted(std::string_view value) { return '"' + escape_invalid_utf8(value, true) + '"'; }

template <typename Floating>
void append_floating(ValueText& text, Floating value) {
  char buffer[128];
  // With no format, std::to_chars writes the shortest text that reads back as the same value, and
  // result.ptr marks where that text ends.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.text.append(buffer, result.ptr);
}

struct Line {
  // The label is kept as the pointer that was passed to value_line.
  const char* label;
  ValueText value;
};

struct Failure {
  CheckSite site;
  FailureOrigin origin = FailureOrigin::check;
  ValueText expression;
  // The lines are held through unique_ptr so that the ValueText reference value_line returns keeps
  // its address when the vector grows.
  std::vector<std::unique_ptr<Line>> lines;
  ValueText context;
};

// The newest HW_INFO or HW_CAPTURE in force on this thread; each links to the one before it.
thread_local const ScopedContext* t_scoped_context = nullptr;
// Set while the scoped context is written, so that a check failing inside it is shown bare.
thread_local bool t_writing_scoped_context = false;

// The text of every scoped context in force, oldest first, one line each. A context whose
// writing throws says so in its place.
std::string scoped_context_text() {
  // A check that fails while a context is being written gets no context, which stops that writer
  // from being called again from inside itself.
  if (t_writing_scoped_context || t_scoped_context == nullptr) {
    return {};
  }
  t_writing_scoped_context = true;
  // The chain runs newest first, so it is collected and then walked in reverse to print the oldest
  // context first.
  std::vector<const ScopedContext*> scopes;
  for (const ScopedContext* scope = t_scoped_context; scope != nullptr; scope = scope->previous_) {
    scopes.push_back(scope);
  }
  std::string text;
  for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
    ValueText line;
    try {
      (*scope)->write_((*scope)->source_, line);
    } catch (...) {
      line.text += "(the context threw an exception)";
    }
    text += "\n  ";
    text += line.text;
  }
  // Every exception from a writer is caught above, so this reset is always reached.
  t_writing_scoped_context = false;
  return text;
}

FailureRecord record_of(const Failure& failure) {
  FailureRecord record;
  // A null file name is written as "?".
  record.file = failure.site.file != nullptr ? failure.site.file : "?";
  record.line = static_cast<std::uint32_t>(failure.site.line);
  record.origin = failure.origin;
  record.fatal = failure.site.fatal;
  // For example, expression "a == b" and one line labelled L with value 1 give "a == b\nL: 1", and
  // a context adds "\n  " and its text.
  record.message = failure.expression.text;
  for (const auto& line : failure.lines) {
    record.message += '\n';
    record.message += line->label;
    record.message += ": ";
    record.message += line->value.text;
  }
  if (!failure.context.text.empty()) {
    record.message += "\n  ";
    record.message += failure.context.text;
  }
  record.message += scoped_context_text();
  return record;
}

}  // namespace

void describe_bool(ValueText& text, bool value) { text.text += value ? "true" : "false"; }

void describe_char(ValueText& text, char value) {
  std::string character = quoted(std::string_view(&value, 1));
  // quoted adds double quotes at the ends; only those two bytes are replaced, so an escape inside
  // the quotes stays whole.
  character.front() = '\'';
  character.back() = '\'';
  text.text += character;
}

void describe_signed(ValueText& text, long long value) { text.text += decimal(value); }

void describe_unsigned(ValueText& text, unsigned long long value) { text.text += decimal(value); }

void describe_wide(ValueText& text, bool is_signed, unsigned long long high,
                   unsigned long long low) {
  // The value comes in as two 64-bit halves. A signed value is negative when the top bit of high
  // is set.
  __extension__ using Bits = unsigned __int128;
  Bits magnitude = (static_cast<Bits>(high) << 64) | low;
  const bool negative = is_signed && (high >> 63) != 0;
  if (negative) {
    // For the most negative value, -2^127, negation gives 2^127, which fits the unsigned type.
    magnitude = ~magnitude + 1;  // two's complement: the magnitude of the most negative fits
  }
  // 2^128 has 39 digits, so 40 bytes hold the longest value with its minus sign. Digits are
  // written from the end backwards, and the do loop writes "0" for zero.
  char digits[40];
  char* first = digits + sizeof digits;
  do {
    *--first = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) {
    *--first = '-';
  }
  text.text.append(first, digits + sizeof digits);
}

void describe_float(ValueText& text, float value) { append_floating(text, value); }
void describe_double(ValueText& text, double value) { append_floating(text, value); }
void describe_long_double(ValueText& text, long double value) { append_floating(text, value); }

void describe_string(ValueText& text, const char* data, unsigned long size) {
  text.text += quoted(std::string_view(data, size));
}

void describe_c_string(ValueText& text, const char* value) {
  text.text += value == nullptr ? std::string("(null)") : quoted(value);
}

void describe_pointer(ValueText& text, const void* value) {
  char buffer[32];
  // The %p text is defined by the C library, and 32 bytes hold any 64-bit address it writes.
  std::snprintf(buffer, sizeof buffer, "%p", value);
  text.text += buffer;
}

void describe_unknown(ValueText& text) {
  text.text += "(cannot be shown: give its type an operator<< or a hwsuite::Printer)";
}

void describe_current_exception(ValueText& text) {
  // The harness's stop passes through: a check inside the expression stopped the test, and
  // it is not the expression's exception.
  const ThrownException thrown = describe_thrown_exception();
  text.text += thrown.type;
  // The text is the type, followed by ": " and the quoted what() text when there is one.
  if (thrown.origin == FailureOrigin::exception_without_what) {
    text.text += ", whose what() is null";
  } else if (thrown.has_text) {
    text.text += ": " + quoted(thrown.text);
  }
}

void write_exception_check(CheckFailure& failure, const char* arguments, Expected expected) {
  // The first two macro arguments: the preprocessor splits at commas outside parentheses (not
  // braces or angle brackets), and commas in literals do not count.
  std::string_view parts[2];
  std::string_view rest = arguments == nullptr ? std::string_view() : arguments;
  for (std::string_view& part : parts) {
    int depth = 0;
    char quote = '\0';
    std::size_t end = 0;
    for (; end < rest.size(); ++end) {
      const char c = rest[end];
      if (quote != '\0') {
        if (c == '\\') {
          ++end;
        } else if (c == quote) {
          quote = '\0';
        }
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      }
    }
    // A backslash at the very end of the text steps end past the size, and this line brings it
    // back.
    end = std::min(end, rest.size());
    part = rest.substr(0, end);
    while (!part.empty() && part.back() == ' ') {
      part.remove_suffix(1);
    }
    // Drops the comma as well; when no comma was found, rest becomes empty and the second part is
    // empty. For example, "f(a, b), E" gives "f(a, b)" and "E", so Expected::type writes "f(a, b)
    // throws E".
    rest.remove_prefix(std::min(end + 1, rest.size()));
    while (!rest.empty() && rest.front() == ' ') {
      rest.remove_prefix(1);
    }
  }
  std::string expression(parts[0]);
  switch (expected) {
    case Expected::nothing:
      expression += " does not throw";
      break;
    case Expected::type:
      expression += " throws " + std::string(parts[1]);
      break;
    case Expected::any:
      expression += " throws an exception";
      break;
  }
  failure.expression(expression.c_str());
}

int compare_c_strings(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) {
    // A null pointer sorts before any string and two nulls compare equal, giving -1, 0 or 1.
    return (a == nullptr ? 0 : 1) - (b == nullptr ? 0 : 1);
  }
  return std::strcmp(a, b);
}

bool contains(const char* text, const char* part) {
  return text != nullptr && part != nullptr && std::strstr(text, part) != nullptr;
}

bool same_text(const char* text, const char* expected) {
  // Gives false when either pointer is null, so two nulls are not the same text.
  return text != nullptr && expected != nullptr && std::strcmp(text, expected) == 0;
}

const char* current_exception_text() {
  // Kept per thread, so the returned pointer stays valid until the next call on the same thread;
  // the function gives nullptr when the exception has no text.
  thread_local std::string text;
  const ThrownException thrown = describe_thrown_exception();
  if (!thrown.has_text) {
    return nullptr;
  }
  text = thrown.text;
  return text.c_str();
}

void pass_stop_through() {
  // Must run only while an exception is being handled, because a bare throw with none calls
  // std::terminate. TestStop is rethrown and any other exception is swallowed.
  try {
    throw;
  } catch (const TestStop&) {
    throw;
  } catch (...) {
  }
}

namespace {

// The `index`-th of the comma-separated macro arguments in `all` (as #__VA_ARGS__ writes them),
// split at the commas outside brackets and quotes, without the spaces around it.
std::string_view nth_argument(std::string_view all, unsigned long index) {
  std::size_t start = 0;
  unsigned long at = 0;
  int depth = 0;
  char quote = 0;
  std::size_t end = all.size();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const char c = all[i];
    if (quote != 0) {
      if (c == '\\') {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 0) {
      if (at == index) {
        end = i;
        break;
      }
      ++at;
      start = i + 1;
    }
  }
  // An index past the last argument gives "?".
  std::string_view name = at == index ? all.substr(start, end - start) : std::string_view("?");
  while (!name.empty() && name.front() == ' ') {
    name.remove_prefix(1);
  }
  while (!name.empty() && name.back() == ' ') {
    name.remove_suffix(1);
  }
  return name;
}

}  // namespace

void capture_name(ValueText& text, const char* names, unsigned long index) {
  // Each name after the first starts a new indented line; for example, index 1 of "x, y" appends
  // "\n  y := ".
  if (index != 0) {
    text.text += "\n  ";
  }
  text.text += nth_argument(names != nullptr ? names : "", index);
  text.text += " := ";
}

void write_first_argument(CheckFailure& failure, const char* arguments) {
  const std::string first(nth_argument(arguments != nullptr ? arguments : "", 0));
  failure.expression(first.c_str());
}

ScopedContext::ScopedContext(void (*write)(const void* source, ValueText& text), const void* source)
    : write_(write), source_(source), previous_(t_scoped_context) {
  // Pushes this object onto the thread's stack, and the destructor pops it by restoring previous_.
  t_scoped_context = this;
}

ScopedContext::~ScopedContext() { t_scoped_context = previous_; }

namespace {

// The ordered difference of two numbers of one width: their bits as a scale on which
// neighbouring values are neighbouring integers, negative values below zero.
template <typename Bits, typename Floating>
Bits ordered_bits(Floating value) {
  Bits bits = 0;
  std::memcpy(&bits, &value, sizeof value);
  constexpr Bits k_sign = Bits{1} << (sizeof(Bits) * 8 - 1);
  // Negative values are negated in two's complement and fall below k_sign, while positive values
  // gain the top bit. +0 maps to k_sign and -0 to ~k_sign + 1, which is also k_sign, so the two
  // zeros are 0 ulps apart.
  return (bits & k_sign) != 0 ? ~bits + 1 : bits | k_sign;
}

template <typename Bits, typename Floating>
bool within_ulps(Floating a, Floating b, Bits ulps) {
  if (std::isnan(a) || std::isnan(b)) {
    // A NaN is never within any number of ulps, not even of itself.
    return false;
  }
  const Bits left = ordered_bits<Bits>(a);
  const Bits right = ordered_bits<Bits>(b);
  return (left > right ? left - right : right - left) <= ulps;
}

}  // namespace

bool within_four_ulps(float a, float b) { return within_ulps<std::uint32_t>(a, b, 4); }

bool within_four_ulps(double a, double b) { return within_ulps<std::uint64_t>(a, b, 4); }

bool approximately(double value, double expected, double epsilon, double margin) {
  // For example, value 101 with expected 100, epsilon 0.01 and margin 0 gives a difference of 1,
  // which is at most 0.01 * 100, so the result is true. A NaN fails every comparison below and
  // gives false.
  if (value == expected) {
    return true;  // infinities of one sign
  }
  if (std::isinf(value) || std::isinf(expected)) {
    return false;  // an infinite difference is within no tolerance
  }
  const double difference = std::fabs(value - expected);
  return difference <= margin || difference <= epsilon * std::fabs(expected);
}

// The Failure is allocated here and deleted only by the destructor.
CheckFailure::CheckFailure(const CheckSite& site) : state_(new Failure{site, {}, {}, {}, {}}) {}

CheckFailure::~CheckFailure() { delete static_cast<Failure*>(state_); }

CheckFailure& CheckFailure::expression(const char* text) {
  static_cast<Failure*>(state_)->expression.text += text != nullptr ? text : "(null)";
  return *this;
}

ValueText& CheckFailure::expression_value() { return static_cast<Failure*>(state_)->expression; }

ValueText& CheckFailure::value_line(const char* label) {
  auto& lines = static_cast<Failure*>(state_)->lines;
  lines.push_back(std::make_unique<Line>(Line{label, {}}));
  // The returned reference stays valid for as long as this CheckFailure lives.
  return lines.back()->value;
}

CheckFailure& CheckFailure::message(const char* text) {
  // The origin marks this text as a message, so it is not shown as a failed check.
  static_cast<Failure*>(state_)->origin = FailureOrigin::message;
  return expression(text);
}

ValueText& CheckFailure::context_line() { return static_cast<Failure*>(state_)->context; }

// Returns what record_failure returns, which callers use as the flag for stopping the test.
bool CheckFailure::record() { return record_failure(record_of(*static_cast<Failure*>(state_))); }

void condition_failed(const char* file, int line, bool fatal, const char* expression) {
  bool stop = false;
  {
    CheckFailure failure(CheckSite{file, line, fatal});
    failure.expression(expression);
    // The CheckFailure ends with its block, so its state is freed before stop_if acts on the flag.
    stop = failure.record();
  }
  stop_if(stop);
}

CapturedFailures::CapturedFailures() : state_(new std::vector<FailureRecord>()) {}

CapturedFailures::~CapturedFailures() { delete static_cast<std::vector<FailureRecord>*>(state_); }

void CapturedFailures::run(void (*body)(const void* statement), const void* statement) {
  // diverted is given this object's vector, the same one that contain and describe read.
  const DivertedFailures diverted(*static_cast<std::vector<FailureRecord>*>(state_));
  try {
    body(statement);
  } catch (const TestStop&) {
    // a fatal failure of the statement's, kept
  }
}

bool CapturedFailures::contain(const char* text) const {
  for (const FailureRecord& failure : *static_cast<const std::vector<FailureRecord>*>(state_)) {
    // A null text matches nothing.
    if (text != nullptr && failure_text(failure).find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

void CapturedFailures::describe(ValueText& text) const {
  const auto& failures = *static_cast<const std::vector<FailureRecord>*>(state_);
  // For example, two failures "a" and "b\nc" are written as "a\n    b\n    c".
  if (failures.empty()) {
    text.text += "none";
  }
  for (const FailureRecord& failure : failures) {
    for (const char c : (&failure == &failures.front() ? "" : "\n") + failure_text(failure)) {
      text.text += c;
      if (c == '\n') {
        text.text += "    ";
      }
    }
  }
}

bool record_message(CheckFailure& failure) {
  static_cast<Failure*>(failure.state_)->origin = FailureOrigin::message;
  return failure.record();
}

void stop_after_message(bool stop) {
  stop_if(stop);
  throw TestStop();  // stop_test returns only while unwinding; HW_FAIL never returns
}

void fail(const char* file, int line, const char* message) {
  bool stop = false;
  {
    // fail is always fatal, and record_message marks its text as a message.
    CheckFailure failure(CheckSite{file, line, true});
    failure.expression(message);
    stop = record_message(failure);
  }
  stop_after_message(stop);
}

}  // namespace detail

// Like fail, except that the caller chooses whether the failure is fatal, and it is stopped only
// through stop_if.
void report_failure(const char* file, int line, const char* text, bool fatal) {
  bool stop = false;
  {
    detail::CheckFailure failure(detail::CheckSite{file, line, fatal});
    failure.message(text);
    stop = failure.record();
  }
  detail::stop_if(stop);
}

}  // namespace hwsuite
