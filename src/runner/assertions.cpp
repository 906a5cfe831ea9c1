#include "runner/assertions.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/decimal.h"
#include "runner/recorder.h"

namespace hwsuite {

ValueWriter& ValueWriter::write(const char* text) {
  text_->text += text != nullptr ? text : "(null)";
  return *this;
}

ValueWriter& ValueWriter::write(const char* data, unsigned long size) {
  text_->text.append(data, size);
  return *this;
}

namespace detail {

std::size_t& open_value_streams() {
  thread_local std::size_t open = 0;
  return open;
}

ValueText::~ValueText() {
  if (stream_open) {
    open_value_streams() = stream_level;
  }
}

namespace {

// A string value in double quotes, with quotes, backslashes and control characters escaped.
std::string quoted(std::string_view value) {
  constexpr char k_hex[] = "0123456789abcdef";
  std::string text = "\"";
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (c == '\n') {
      text += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      text += "\\x";
      text += k_hex[byte >> 4];
      text += k_hex[byte & 0x0F];
    } else {
      text += c;
    }
  }
  text += '"';
  return text;
}

template <typename Floating>
void append_floating(ValueText& text, Floating value) {
  char buffer[128];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.text.append(buffer, result.ptr);
}

struct Line {
  const char* label;
  ValueText value;
};

struct Failure {
  CheckSite site;
  FailureOrigin origin = FailureOrigin::check;
  ValueText expression;
  std::vector<std::unique_ptr<Line>> lines;
  ValueText context;
};

FailureRecord record_of(const Failure& failure) {
  FailureRecord record;
  record.file = failure.site.file != nullptr ? failure.site.file : "?";
  record.line = static_cast<std::uint32_t>(failure.site.line);
  record.origin = failure.origin;
  record.fatal = failure.site.fatal;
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
  return record;
}

}  // namespace

void describe_bool(ValueText& text, bool value) { text.text += value ? "true" : "false"; }

void describe_char(ValueText& text, char value) {
  std::string character = quoted(std::string_view(&value, 1));
  character.front() = '\'';
  character.back() = '\'';
  text.text += character;
}

void describe_signed(ValueText& text, long long value) { text.text += decimal(value); }

void describe_unsigned(ValueText& text, unsigned long long value) { text.text += decimal(value); }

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
  if (thrown.origin == FailureOrigin::exception_without_what) {
    text.text += ", whose what() is null";
  } else if (thrown.has_text) {
    text.text += ": " + quoted(thrown.text);
  }
}

int compare_c_strings(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) {
    return (a == nullptr ? 0 : 1) - (b == nullptr ? 0 : 1);
  }
  return std::strcmp(a, b);
}

bool contains(const char* text, const char* part) {
  return text != nullptr && part != nullptr && std::strstr(text, part) != nullptr;
}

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
  return lines.back()->value;
}

ValueText& CheckFailure::context_line() { return static_cast<Failure*>(state_)->context; }

bool CheckFailure::record() { return record_failure(record_of(*static_cast<Failure*>(state_))); }

void condition_failed(const char* file, int line, bool fatal, const char* expression) {
  CheckFailure failure(CheckSite{file, line, fatal});
  failure.expression(expression);
  if (failure.record()) {
    stop_test();
  }
}

void fail_with_context(CheckFailure& failure) {
  static_cast<Failure*>(failure.state_)->origin = FailureOrigin::message;
  if (failure.record()) {
    stop_test();
  }
  throw TestStop();  // stop_test returns only while unwinding; HW_FAIL never returns
}

void fail(const char* file, int line, const char* message) {
  CheckFailure failure(CheckSite{file, line, true});
  failure.expression(message);
  fail_with_context(failure);
}

}  // namespace detail
}  // namespace hwsuite
