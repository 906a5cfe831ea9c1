#include "terminal/capability_expansion.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace hwsuite {
namespace {

constexpr std::size_t k_parameter_count = 9;

constexpr std::int32_t k_int_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t k_int_min = std::numeric_limits<std::int32_t>::min();

// The digits of `value` in `base` (8, 10 or 16), most significant first.
std::string digits_of(std::uint32_t value, std::uint32_t base, bool upper) {
  const char* const symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char buffer[16];
  std::size_t start = sizeof buffer;
  do {
    buffer[--start] = symbols[value % base];
    value /= base;
  } while (value != 0);
  return std::string(buffer + start, sizeof buffer - start);
}

// A converted number before the width is applied: `prefix`, `zeros` zeros, then `digits`.
struct NumberText {
  std::string_view prefix;
  std::size_t zeros = 0;
  std::string digits;

  std::size_t size() const { return prefix.size() + zeros + digits.size(); }
};

// `prefix`, then `digits` with zeros in front until there are at least `count` digits.
NumberText zero_padded(std::string_view prefix, std::string digits, std::uint64_t count) {
  const std::size_t zeros =
      digits.size() < count ? static_cast<std::size_t>(count) - digits.size() : 0;
  return NumberText{prefix, zeros, std::move(digits)};
}

// The text of `number` without the width; the caller refuses the s conversion.
NumberText number_text(std::int32_t number, Conversion conversion, const FormatFlags& flags) {
  // Octal and hexadecimal show the two's-complement pattern; decimal shows the magnitude.
  const auto pattern = static_cast<std::uint32_t>(number);
  const std::uint64_t precision = std::min(flags.precision, k_max_format_count);
  const std::uint64_t one_less = precision > 0 ? precision - 1 : 0;
  switch (conversion) {
    case Conversion::d: {
      const std::uint32_t magnitude = number < 0 ? 0U - pattern : pattern;
      std::string digits = digits_of(magnitude, 10, false);
      if (flags.sign) {
        return zero_padded(number < 0 ? "-" : "+", std::move(digits), one_less);
      }
      if (number < 0) {
        return zero_padded("-", std::move(digits), precision);
      }
      return zero_padded(flags.space ? " " : "", std::move(digits), precision);
    }
    case Conversion::o:
      if (flags.alternate) {
        return zero_padded("0", digits_of(pattern, 8, false), one_less);
      }
      return zero_padded("", digits_of(pattern, 8, false), precision);
    case Conversion::x:
    case Conversion::upper_x: {
      const bool upper = conversion == Conversion::upper_x;
      const std::string_view prefix = !flags.alternate || number == 0 ? "" : upper ? "0X" : "0x";
      return zero_padded(prefix, digits_of(pattern, 16, upper), precision);
    }
    case Conversion::s:
      break;  // refused before the text is asked for
  }
  return {};
}

// Appends `count` copies of `byte` to `out`, or as many as keep `out` within `limit` bytes.
void append_bounded(std::string& out, std::size_t limit, std::size_t count, char byte) {
  const std::size_t room = out.size() < limit ? limit - out.size() : 0;
  out.append(std::min(count, room), byte);
}

// Appends `bytes` to `out`, or as many of them as keep `out` within `limit` bytes.
void append_bounded(std::string& out, std::size_t limit, std::string_view bytes) {
  const std::size_t room = out.size() < limit ? limit - out.size() : 0;
  out.append(bytes.substr(0, room));
}

// Converts `number` by `conversion` and `flags` onto the end of `out`, which grows to at most
// `limit` bytes.
Expected<void, std::string> append_number(std::string& out, std::size_t limit, std::int32_t number,
                                          Conversion conversion, const FormatFlags& flags) {
  if (conversion == Conversion::s) {
    return unexpected(std::string("non-number on stack with %s"));
  }
  const NumberText text = number_text(number, conversion, flags);
  const std::uint64_t width = std::min(flags.width, k_max_format_count);
  const std::size_t blanks =
      width > text.size() ? static_cast<std::size_t>(width) - text.size() : 0;
  if (out.size() >= limit) {
    return {};
  }
  if (!flags.left) {
    append_bounded(out, limit, blanks, ' ');
  }
  append_bounded(out, limit, text.prefix);
  append_bounded(out, limit, text.zeros, '0');
  append_bounded(out, limit, text.digits);
  if (flags.left) {
    append_bounded(out, limit, blanks, ' ');
  }
  return {};
}

// The value pushed by a two-operand item: `x` is the deeper operand, `y` the top one.
// Sums, differences and products wrap around in 32 bits.
Expected<std::int32_t, std::string> apply_binary(unsigned char op, std::int32_t x, std::int32_t y) {
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uy = static_cast<std::uint32_t>(y);
  switch (op) {
    case '+':
      return static_cast<std::int32_t>(ux + uy);
    case '-':
      return static_cast<std::int32_t>(ux - uy);
    case '*':
      return static_cast<std::int32_t>(ux * uy);
    case '/':
    case 'm':
      if (y == 0) {
        return unexpected(std::string("division by zero"));
      }
      if (x == k_int_min && y == -1) {
        return unexpected(std::string("division overflow"));
      }
      return op == '/' ? x / y : x % y;
    case '&':
      return x & y;
    case '|':
      return x | y;
    case '^':
      return x ^ y;
    case '=':
      return x == y ? 1 : 0;
    case '<':
      return x < y ? 1 : 0;
    case '>':
      return x > y ? 1 : 0;
    case 'A':
      return x > 0 && y > 0 ? 1 : 0;
    default:  // 'O'
      return x > 0 || y > 0 ? 1 : 0;
  }
}

bool is_binary_operator(unsigned char byte) {
  switch (byte) {
    case '+':
    case '-':
    case '*':
    case '/':
    case 'm':
    case '&':
    case '|':
    case '^':
    case '=':
    case '<':
    case '>':
    case 'A':
    case 'O':
      return true;
    default:
      return false;
  }
}

std::optional<Conversion> conversion_of(unsigned char byte) {
  switch (byte) {
    case 'd':
      return Conversion::d;
    case 'o':
      return Conversion::o;
    case 'x':
      return Conversion::x;
    case 'X':
      return Conversion::upper_x;
    case 's':
      return Conversion::s;
    default:
      return std::nullopt;
  }
}

bool is_digit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

// `byte` taken as a Unicode code point, encoded as UTF-8.
std::string as_character(unsigned char byte) {
  if (byte < 0x80) {
    return std::string(1, static_cast<char>(byte));
  }
  return {static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
}

// Adds the decimal digit `byte` to `count`; false when the count no longer fits in 64 bits.
bool extend_count(std::uint64_t& count, unsigned char byte) {
  const auto digit = static_cast<std::uint64_t>(byte - '0');
  if (count > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
    return false;
  }
  count = count * 10 + digit;
  return true;
}

// Where the expander is within the capability: in plain text, inside an item (the bytes
// after a "%" seen so far), or skipping part of a conditional.
enum class State : std::uint8_t {
  text,
  percent,
  parameter,
  set_variable,
  get_variable,
  char_constant,
  char_close,
  int_constant,
  format_flags,
  format_width,
  format_precision,
  skip_to_else,
  skip_to_else_item,
  skip_to_end,
  skip_to_end_item,
};

using Step = Expected<void, std::string>;

Step fail(const char* message) { return unexpected(std::string(message)); }

// One expansion: fed the capability a byte at a time, it keeps the state of the item in
// progress, the stack and the output.
class Expander {
 public:
  Expander(std::span<const std::int32_t> parameters, CapabilityVariables& variables)
      : variables_(variables) {
    for (std::size_t i = 0; i < parameters.size() && i < k_parameter_count; ++i) {
      parameters_[i] = parameters[i];
    }
  }

  Step feed(unsigned char byte) {
    switch (state_) {
      case State::text:
        if (byte == '%') {
          state_ = State::percent;
        } else {
          put(static_cast<char>(byte));
        }
        return {};
      case State::percent:
        state_ = State::text;
        return item(byte);
      case State::parameter:
        state_ = State::text;
        if (byte < '1' || byte > '9') {
          return fail("bad param number");
        }
        stack_.push_back(parameters_[static_cast<std::size_t>(byte - '1')]);
        return {};
      case State::set_variable: {
        state_ = State::text;
        std::int32_t* const variable = variable_named(byte);
        if (variable == nullptr) {
          return fail("bad variable name in %P");
        }
        return pop_into(*variable);
      }
      case State::get_variable: {
        state_ = State::text;
        const std::int32_t* const variable = variable_named(byte);
        if (variable == nullptr) {
          return fail("bad variable name in %g");
        }
        stack_.push_back(*variable);
        return {};
      }
      case State::char_constant:
        constant_ = byte;
        state_ = State::char_close;
        return {};
      case State::char_close:
        state_ = State::text;
        if (byte != '\'') {
          return fail("malformed character constant");
        }
        stack_.push_back(static_cast<std::int32_t>(constant_));
        return {};
      case State::int_constant:
        return int_constant(byte);
      case State::format_flags:
      case State::format_width:
      case State::format_precision:
        return format_specification(byte);
      case State::skip_to_else:
      case State::skip_to_end:
        if (byte == '%') {
          state_ =
              state_ == State::skip_to_else ? State::skip_to_else_item : State::skip_to_end_item;
        }
        return {};
      case State::skip_to_else_item:
      case State::skip_to_end_item:
        skip_item(byte);
        return {};
    }
    return {};
  }

  std::string take_output() { return std::move(output_); }

 private:
  // The byte after a "%" outside a skip.
  Step item(unsigned char byte) {
    if (is_binary_operator(byte)) {
      if (stack_.size() < 2) {
        return fail("stack is empty");
      }
      const std::int32_t y = stack_.back();
      stack_.pop_back();
      const std::int32_t x = stack_.back();
      stack_.pop_back();
      auto result = apply_binary(byte, x, y);
      if (!result) {
        return unexpected(std::move(result.error()));
      }
      stack_.push_back(*result);
      return {};
    }
    if (const auto conversion = conversion_of(byte)) {
      return convert(*conversion);
    }
    if (is_digit(byte)) {
      flags_ = FormatFlags{};
      flags_.width = static_cast<std::uint64_t>(byte - '0');
      state_ = State::format_width;
      return {};
    }
    switch (byte) {
      case '%':
        put('%');
        return {};
      case 'c': {
        std::int32_t number = 0;
        if (auto popped = pop_into(number); !popped) {
          return popped;
        }
        // A NUL would end the capability for a C reader, so 0 goes out as 0x80.
        put(number == 0 ? static_cast<char>(0x80)
                        : static_cast<char>(static_cast<std::uint32_t>(number) & 0xFF));
        return {};
      }
      case 'p':
        state_ = State::parameter;
        return {};
      case 'P':
        state_ = State::set_variable;
        return {};
      case 'g':
        state_ = State::get_variable;
        return {};
      case '\'':
        state_ = State::char_constant;
        return {};
      case '{':
        constant_ = 0;
        state_ = State::int_constant;
        return {};
      case 'l':
        // There are no string values, so %l can never succeed.
        return fail(stack_.empty() ? "stack is empty" : "a non-str was used with %l");
      case '!':
      case '~': {
        std::int32_t x = 0;
        if (auto popped = pop_into(x); !popped) {
          return popped;
        }
        stack_.push_back(byte == '!' ? (x <= 0 ? 1 : 0) : ~x);
        return {};
      }
      case 'i':
        for (std::size_t i = 0; i < 2; ++i) {
          parameters_[i] =
              static_cast<std::int32_t>(static_cast<std::uint32_t>(parameters_[i]) + 1U);
        }
        return {};
      case ':':
      case '#':
      case ' ':
        flags_ = FormatFlags{};
        flags_.alternate = byte == '#';
        flags_.space = byte == ' ';
        state_ = State::format_flags;
        return {};
      case '.':
        flags_ = FormatFlags{};
        state_ = State::format_precision;
        return {};
      case '?':
      case ';':
        return {};
      case 't': {
        std::int32_t condition = 0;
        if (auto popped = pop_into(condition); !popped) {
          return popped;
        }
        if (condition == 0) {
          skip_level_ = 0;
          state_ = State::skip_to_else;
        }
        return {};
      }
      case 'e':
        skip_level_ = 0;
        state_ = State::skip_to_end;
        return {};
      default:
        return unexpected("unrecognized format option " + as_character(byte));
    }
  }

  Step int_constant(unsigned char byte) {
    if (byte == '}') {
      stack_.push_back(static_cast<std::int32_t>(constant_));
      state_ = State::text;
      return {};
    }
    if (!is_digit(byte)) {
      return fail("bad int constant");
    }
    // constant_ is at most 2147483647 here, so this cannot overflow 64 bits.
    constant_ = constant_ * 10 + static_cast<std::uint64_t>(byte - '0');
    if (constant_ > static_cast<std::uint64_t>(k_int_max)) {
      return fail("int constant too large");
    }
    return {};
  }

  // A byte inside a format item: flags, then width, then precision, then the
  // conversion that ends it.
  Step format_specification(unsigned char byte) {
    if (const auto conversion = conversion_of(byte)) {
      state_ = State::text;
      return convert(*conversion, flags_);
    }
    if (state_ == State::format_flags) {
      switch (byte) {
        case '-':
          flags_.left = true;
          return {};
        case '+':
          flags_.sign = true;
          return {};
        case '#':
          flags_.alternate = true;
          return {};
        case ' ':
          flags_.space = true;
          return {};
        default:
          break;
      }
    }
    if (state_ != State::format_precision && byte == '.') {
      state_ = State::format_precision;
      return {};
    }
    if (is_digit(byte)) {
      if (state_ == State::format_precision) {
        return extend_count(flags_.precision, byte) ? Step{} : fail("format precision overflow");
      }
      state_ = State::format_width;
      return extend_count(flags_.width, byte) ? Step{} : fail("format width overflow");
    }
    return fail("invalid format specifier");
  }

  // The byte after a "%" during a skip: only "?", ";" and (when skipping to the else-part)
  // "e" count.
  void skip_item(unsigned char byte) {
    const bool to_else = state_ == State::skip_to_else_item;
    state_ = to_else ? State::skip_to_else : State::skip_to_end;
    if (byte == '?') {
      ++skip_level_;
    } else if (byte == ';') {
      if (skip_level_ == 0) {
        state_ = State::text;
      } else {
        --skip_level_;
      }
    } else if (byte == 'e' && to_else && skip_level_ == 0) {
      state_ = State::text;
    }
  }

  Step convert(Conversion conversion, const FormatFlags& flags = FormatFlags{}) {
    std::int32_t number = 0;
    if (auto popped = pop_into(number); !popped) {
      return popped;
    }
    return append_number(output_, k_max_expansion_size, number, conversion, flags);
  }

  // Bytes past k_max_expansion_size are dropped.
  void put(char byte) {
    if (output_.size() < k_max_expansion_size) {
      output_.push_back(byte);
    }
  }

  Step pop_into(std::int32_t& target) {
    if (stack_.empty()) {
      return fail("stack is empty");
    }
    target = stack_.back();
    stack_.pop_back();
    return {};
  }

  std::int32_t* variable_named(unsigned char byte) {
    if (byte >= 'A' && byte <= 'Z') {
      return &variables_.static_variables[static_cast<std::size_t>(byte - 'A')];
    }
    if (byte >= 'a' && byte <= 'z') {
      return &variables_.dynamic_variables[static_cast<std::size_t>(byte - 'a')];
    }
    return nullptr;
  }

  std::array<std::int32_t, k_parameter_count> parameters_{};
  CapabilityVariables& variables_;
  // Grows by at most one per byte of the capability, so it is bounded by its length.
  std::vector<std::int32_t> stack_;
  std::string output_;
  State state_ = State::text;
  FormatFlags flags_;
  std::uint64_t constant_ = 0;  // the character or number constant being read
  std::size_t skip_level_ = 0;  // conditionals opened inside the part being skipped
};

}  // namespace

Expected<std::string, std::string> expand_capability(std::string_view capability,
                                                     std::span<const std::int32_t> parameters,
                                                     CapabilityVariables& variables) {
  Expander expander(parameters, variables);
  for (const char byte : capability) {
    if (auto step = expander.feed(static_cast<unsigned char>(byte)); !step) {
      return unexpected(std::move(step.error()));
    }
  }
  // Whatever item or skip is still open when the bytes run out is dropped.
  return expander.take_output();
}

Expected<std::string, std::string> format_number(std::int32_t number, Conversion conversion,
                                                 const FormatFlags& flags) {
  std::string text;
  // The counts are clamped, so the text is bounded without a limit of its own.
  if (auto appended =
          append_number(text, std::numeric_limits<std::size_t>::max(), number, conversion, flags);
      !appended) {
    return unexpected(std::move(appended.error()));
  }
  return text;
}

}  // namespace hwsuite
