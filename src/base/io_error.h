#pragma once
// IoError: a failed read or write, kept exact (errno or own kind and message) until the top
// of the program renders it.

#include <cstdint>
#include <string>
#include <string_view>

namespace hwsuite {

// The error classes that carry a message of their own (the errno classes are derived from
// the number when the error is rendered).
enum class ErrorKind : std::uint8_t { invalid_data, other };

class IoError {
 public:
  // A failed system call, with its errno `code`.
  static IoError from_errno(int code) { return IoError(Source::os, code, ErrorKind::other, {}); }
  // A write that accepted no bytes.
  static IoError write_zero() { return IoError(Source::write_zero, 0, ErrorKind::other, {}); }
  // An error that carries a message of its own, e.g. a capability that will not expand.
  static IoError custom(ErrorKind kind, std::string message) {
    return IoError(Source::custom, 0, kind, std::move(message));
  }

  bool operator==(const IoError&) const = default;

 private:
  friend std::string describe_io_error(const IoError& error);
  friend std::string display_io_error(const IoError& error);
  enum class Source : std::uint8_t { os, write_zero, custom };
  IoError(Source source, int code, ErrorKind kind, std::string message)
      : source_(source), code_(code), kind_(kind), message_(std::move(message)) {}

  Source source_;
  int code_;
  ErrorKind kind_;
  std::string message_;
};

// The form inside the "io error when listing tests" line:
//   Os { code: 2, kind: NotFound, message: "No such file or directory" }
//   Error { kind: WriteZero, message: "failed to write whole buffer" }
//   Custom { kind: InvalidData, error: "unrecognized format option Q" }
std::string describe_io_error(const IoError& error);

// The short form used in fatal messages: "{C library text} (os error {code})" for an
// operating-system error, the message alone otherwise.
std::string display_io_error(const IoError& error);

// The class name of an errno value ("NotFound", "BrokenPipe", ..., "Uncategorized").
std::string_view error_kind_name(int code);

// The C library's description of an errno value.
std::string error_text(int code);

}  // namespace hwsuite
