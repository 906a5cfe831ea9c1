/*
 * Turns a test's outcome into report text, and into a flat byte record and back again.
 * failure_text formats one record and failure_message joins the records of a failing verdict.
 * encode_outcome and decode_outcome share one field order: verdict, reason, failure count, then
 * each failure's file, line, origin-and-fatal number and message. Numbers are eight raw bytes, and
 * texts carry a length prefix and are read through a bounds-checked Reader.
 */
#include "report/test_outcome.h"

#include <cstring>

#include "base/decimal.h"

namespace hwsuite {

bool is_failure(Verdict verdict) {
  switch (verdict) {
    case Verdict::passed:
    case Verdict::skipped:
      return false;
    case Verdict::failed:
    case Verdict::timed_out:
    case Verdict::crashed:
    case Verdict::exited:
      break;
  }
  return true;
}

std::string failure_text(const FailureRecord& failure) {
  // The location first, as a compiler writes it, so that editors and CI log matchers find it.
  std::string text;
  if (!failure.file.empty()) {
    text += failure.file;
    text += ':';
    text += decimal(failure.line);
    text += ": ";
  }
  switch (failure.origin) {
    case FailureOrigin::check:
      // Fatal checks read as assertions and the others as checks, e.g. "a.cpp:7: check failed: x <
      // y".
      text += failure.fatal ? "assertion failed: " : "check failed: ";
      break;
    case FailureOrigin::message:
      break;
    case FailureOrigin::exception:
      text += "the test threw an exception: ";
      break;
    case FailureOrigin::foreign_exception:
      text += "the test threw an exception that is not a std::exception";
      break;
  }
  text += failure.message;
  return text;
}

std::string failure_message(const TestOutcome& outcome) {
  if (!is_failure(outcome.verdict)) {
    return {};
  }
  std::string text;
  // Records are separated by single line feeds with none at the end; a reason follows on its own
  // line, so two failures and a reason make three lines.
  for (const FailureRecord& failure : outcome.failures) {
    if (!text.empty()) {
      text += '\n';
    }
    text += failure_text(failure);
  }
  if (!outcome.reason.empty()) {
    if (!text.empty()) {
      text += '\n';
    }
    text += outcome.reason;
  }
  return text;
}

namespace {

void put_number(std::string& bytes, std::uint64_t value) {
  char raw[sizeof value];
  // The value's in-memory bytes are copied unchanged, so writer and reader must share a byte
  // order.
  std::memcpy(raw, &value, sizeof value);
  bytes.append(raw, sizeof raw);
}

void put_text(std::string& bytes, std::string_view text) {
  // The length prefix lets a text hold any byte, including NUL.
  put_number(bytes, text.size());
  bytes.append(text);
}

// Reads from the front of `bytes`, refusing to read past its end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool number(std::uint64_t& value) {
    if (bytes_.size() < sizeof value) {
      return false;
    }
    std::memcpy(&value, bytes_.data(), sizeof value);
    bytes_.remove_prefix(sizeof value);
    return true;
  }

  bool text(std::string& value) {
    std::uint64_t size = 0;
    // The size is checked against the bytes left before the cast and substr, so an oversized
    // length is refused instead of reading past the end.
    if (!number(size) || size > bytes_.size()) {
      return false;
    }
    value.assign(bytes_.substr(0, static_cast<std::size_t>(size)));
    bytes_.remove_prefix(static_cast<std::size_t>(size));
    return true;
  }

  bool at_end() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
};

}  // namespace

void encode_outcome(const TestOutcome& outcome, std::string& bytes) {
  put_number(bytes, static_cast<std::uint64_t>(outcome.verdict));
  put_text(bytes, outcome.reason);
  put_number(bytes, outcome.failures.size());
  for (const FailureRecord& failure : outcome.failures) {
    put_text(bytes, failure.file);
    put_number(bytes, failure.line);
    // Origin and fatal share one number, origin times two plus one when fatal; a fatal exception
    // (origin 2) gives 5.
    put_number(bytes, static_cast<std::uint64_t>(failure.origin) * 2 + (failure.fatal ? 1 : 0));
    put_text(bytes, failure.message);
  }
}

bool decode_outcome(std::string_view bytes, TestOutcome& outcome) {
  Reader reader(bytes);
  std::uint64_t verdict = 0;
  std::uint64_t count = 0;
  // Each failure takes at least 32 bytes, so a count above the byte size cannot be valid, and
  // refusing it caps the loop. On false, outcome may already be partly overwritten, for example
  // its reason.
  if (!reader.number(verdict) || verdict > static_cast<std::uint64_t>(Verdict::exited) ||
      !reader.text(outcome.reason) || !reader.number(count) || count > bytes.size()) {
    return false;
  }
  outcome.verdict = static_cast<Verdict>(verdict);
  outcome.failures.clear();
  for (std::uint64_t i = 0; i < count; ++i) {
    FailureRecord failure;
    std::uint64_t line = 0;
    std::uint64_t kind = 0;
    if (!reader.text(failure.file) || !reader.number(line) || line > UINT32_MAX ||
        !reader.number(kind) ||
        kind / 2 > static_cast<std::uint64_t>(FailureOrigin::foreign_exception) ||
        !reader.text(failure.message)) {
      return false;
    }
    failure.line = static_cast<std::uint32_t>(line);
    failure.origin = static_cast<FailureOrigin>(kind / 2);
    failure.fatal = kind % 2 == 1;
    outcome.failures.push_back(std::move(failure));
  }
  // Bytes left over after the last failure make the whole record invalid.
  return reader.at_end();
}

}  // namespace hwsuite
