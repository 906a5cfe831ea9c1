#include "runner/assertions.h"

#include <charconv>
#include <cstdio>
#include <memory>

#include "base/decimal.h"

namespace hwsuite::detail {

namespace {

std::string location(const char* file, int line) {
  return std::string("  at ") + (file != nullptr ? file : "?") + ":" + decimal(line);
}

void set(ValueText& text, std::string value) {
  text.text = std::move(value);
  text.printable = true;
}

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

struct Comparison {
  const char* file;
  int line;
  const char* operation;
  const char* left;
  const char* right;
  ValueText left_value;
  ValueText right_value;
};

}  // namespace

void describe_bool(ValueText& text, bool value) { set(text, value ? "true" : "false"); }

void describe_char(ValueText& text, char value) {
  std::string character = quoted(std::string_view(&value, 1));
  character.front() = '\'';
  character.back() = '\'';
  set(text, std::move(character));
}

void describe_signed(ValueText& text, long long value) { set(text, decimal(value)); }

void describe_unsigned(ValueText& text, unsigned long long value) { set(text, decimal(value)); }

void describe_floating(ValueText& text, long double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  set(text, std::string(buffer, result.ptr));
}

void describe_string(ValueText& text, const char* data, unsigned long size) {
  set(text, quoted(std::string_view(data, size)));
}

void describe_c_string(ValueText& text, const char* value) {
  set(text, value == nullptr ? std::string("(null)") : quoted(value));
}

void describe_pointer(ValueText& text, const void* value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%p", value);
  set(text, buffer);
}

void fail(const char* file, int line, const char* message) {
  throw TestFailure(std::string(message != nullptr ? message : "(null)") + "\n" +
                    location(file, line));
}

void assertion_failed(const char* file, int line, const char* expression) {
  throw TestFailure(std::string("assertion failed: ") + expression + "\n" + location(file, line));
}

ComparisonFailure::ComparisonFailure(const char* file, int line, const char* operation,
                                     const char* left, const char* right)
    : state_(new Comparison{file, line, operation, left, right, {}, {}}) {}

ComparisonFailure::~ComparisonFailure() { delete static_cast<Comparison*>(state_); }

ValueText& ComparisonFailure::left() { return static_cast<Comparison*>(state_)->left_value; }

ValueText& ComparisonFailure::right() { return static_cast<Comparison*>(state_)->right_value; }

void ComparisonFailure::raise() {
  const Comparison& c = *static_cast<Comparison*>(state_);
  std::string message = "assertion failed: ";
  message += c.left;
  message += ' ';
  message += c.operation;
  message += ' ';
  message += c.right;
  message += '\n';
  if (c.left_value.printable && c.right_value.printable) {
    message += "   left: " + c.left_value.text + "\n";
    message += "  right: " + c.right_value.text + "\n";
  }
  message += location(c.file, c.line);
  throw TestFailure(std::move(message));
}

}  // namespace hwsuite::detail
