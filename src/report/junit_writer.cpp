/*
 * Renders a run as a JUnit XML document on a single line. JunitWriter writes the XML declaration
 * at run_start and appends one testcase element to testcases_ for each test_finished call. At
 * run_finish it writes the testsuites and testsuite opening tags, the collected elements, the
 * closing tags and a final line feed. Skipped and timed-out results reach test_finished through
 * the ReportWriter defaults. Names, messages, reasons and captured output all go through
 * append_xml_text, which also escapes line breaks, so no text can split the document across lines.
 */
#include "report/junit_writer.h"

#include <span>

#include "base/utf8.h"
#include "report/report_line.h"
#include "report/seconds_text.h"

namespace hwsuite {

ReportLine junit_testsuite_tag(const RunCounts& counts) {
  ReportLine tag;
  // errors is always 0. tests adds passed, failed, ignored and measured, leaving out filtered_out:
  // with 4 passed, 1 failed, 2 ignored and 0 measured the tag reads failures="1" tests="7"
  // skipped="2".
  tag << R"(<testsuite name="test" package="test" id="0" errors="0" failures=")" << counts.failed
      << R"(" tests=")" << counts.passed + counts.failed + counts.ignored + counts.measured
      << R"(" skipped=")" << counts.ignored << R"(" >)";
  return tag;
}

void append_xml_text(std::string& document, std::string_view text) {
  constexpr char k_hex[] = "0123456789abcdef";
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      const std::size_t length = utf8_sequence_length(text, at);
      // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are valid UTF-8 but no XML character: written
      // byte by byte, as the bytes XML cannot carry.
      const bool xml_character = length != 3 || byte != 0xEF ||
                                 static_cast<unsigned char>(text[at + 1]) != 0xBF ||
                                 static_cast<unsigned char>(text[at + 2]) < 0xBE;
      // Invalid bytes (length 0) and the lead byte of U+FFFE or U+FFFF fall through to the switch,
      // whose default writes them as \xHH.
      if (length != 0 && xml_character) {
        document.append(text.substr(at, length));
        at += length;
        continue;
      }
    }
    switch (byte) {
      case '&':
        document += "&amp;";
        break;
      case '<':
        document += "&lt;";
        break;
      case '>':
        document += "&gt;";
        break;
      case '"':
        document += "&quot;";
        break;
      case '\'':
        document += "&apos;";
        break;
      case '\n':
        // A character reference keeps the document on one line while a parser still reads back a
        // line feed, in attributes as well as in element text.
        document += "&#10;";
        break;
      case '\r':
        document += "&#13;";
        break;
      case '\t':
        document += "&#9;";
        break;
      default:
        // Besides control bytes and DEL, this catches the high bytes passed over above; 0x1B, for
        // example, is written as the four characters \x1b.
        if (byte < 0x20 || byte == 0x7F || byte >= 0x80) {
          document += "\\x";
          document += k_hex[byte >> 4];
          document += k_hex[byte & 0x0F];
        } else {
          document += static_cast<char>(byte);
        }
    }
    ++at;
  }
}

std::string junit_testcase(const TestResult& result) {
  std::string element;
  append_junit_testcase(element, result);
  return element;
}

void append_junit_testcase(std::string& element, const TestResult& result) {
  // The class of a test in a suite is its suite, and its name the rest of its full name.
  std::string_view name = result.name;
  std::string_view classname = "test";
  // With suite "math" and name "math::adds", classname becomes "math" and name "adds". The name
  // must be longer than the suite plus "::", so that a name is left over; otherwise the classname
  // stays "test" and the full name is kept.
  if (!result.suite.empty() && name.size() > result.suite.size() + 2 &&
      name.starts_with(result.suite) && name.substr(result.suite.size(), 2) == "::") {
    classname = result.suite;
    name.remove_prefix(result.suite.size() + 2);
  }
  element += R"(<testcase classname=")";
  append_xml_text(element, classname);
  element += R"(" name=")";
  append_xml_text(element, name);
  element += '"';
  if (result.exec_time) {
    element += R"( time=")";
    // Always three decimals: 1.5 seconds gives time="1.500".
    element += three_decimal_seconds(result.exec_time->as_seconds());
    element += '"';
  }
  const bool failed = is_failure(result.verdict());
  const bool ignored = result.verdict() == Verdict::skipped;
  // Self-closing when there is nothing to nest inside the element.
  if (!failed && !ignored && result.output.empty()) {
    element += "/>";
    return;
  }
  element += '>';
  if (failed) {
    // The message attribute holds the first line of the failure; the element text all of it.
    const std::string text = result.message();
    const std::string_view message = text;
    element += R"(<failure type="failure" message=")";
    // find returns npos when there is no line feed, and substr(0, npos) then keeps the whole
    // message.
    append_xml_text(element, message.substr(0, message.find('\n')));
    element += R"(">)";
    append_xml_text(element, message);
    element += "</failure>";
  }
  // A skip without a reason gets a bare element rather than an empty message attribute.
  if (ignored && result.outcome.reason.empty()) {
    element += "<skipped/>";
  } else if (ignored) {
    element += R"(<skipped message=")";
    append_xml_text(element, result.outcome.reason);
    element += R"("/>)";
  }
  if (!result.output.empty()) {
    element += "<system-out>";
    append_xml_text(element, result.output);
    element += "</system-out>";
  }
  element += "</testcase>";
}

Expected<void, IoError> JunitWriter::listing_start() { return {}; }

Expected<void, IoError> JunitWriter::test_listed(const ListedTest& test) {
  static_cast<void>(test);
  return {};
}

Expected<void, IoError> JunitWriter::test_finished(const TestResult& result) {
  // Elements are appended back to back, with no separator, to keep the single line.
  append_junit_testcase(testcases_, result);
  return {};
}

Expected<void, IoError> JunitWriter::listing_finish(const ListingCounts& counts) {
  static_cast<void>(counts);
  return {};
}

Expected<void, IoError> JunitWriter::run_start(std::uint64_t test_count,
                                               std::optional<std::uint64_t> shuffle_seed) {
  static_cast<void>(test_count);
  static_cast<void>(shuffle_seed);
  // No line feed follows the declaration, so the document stays on the one line that the final
  // line feed ends.
  return sink_.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

Expected<bool, IoError> JunitWriter::run_finish(const RunCounts& counts) {
  // Each piece is a write request of its own; the stream holds them until the line feed.
  const ReportLine testsuite = junit_testsuite_tag(counts);
  const auto write_all =
      [this](std::span<const std::string_view> pieces) -> Expected<void, IoError> {
    for (const std::string_view piece : pieces) {
      if (auto written = sink_.write(piece); !written) {
        return written;
      }
    }
    return {};
  };
  // The ReportLine converts to a view of its own buffer; testsuite lives until the function
  // returns, so the view stays valid through the writes.
  const std::string_view opening[] = {"<testsuites>", testsuite};
  if (auto written = write_all(opening); !written) {
    return unexpected(std::move(written.error()));
  }
  // An empty testcases_ is skipped, so no empty write request is made.
  if (!testcases_.empty()) {
    if (auto written = sink_.write(testcases_); !written) {
      return unexpected(std::move(written.error()));
    }
  }
  // The closing tags together, then the line feed that passes the document on.
  const std::string_view closing[] = {"<system-out/><system-err/></testsuite></testsuites>", "\n"};
  if (auto written = write_all(closing); !written) {
    return unexpected(std::move(written.error()));
  }
  // Returned only after every piece, the line feed included, has been written.
  return run_passed(counts);
}

}  // namespace hwsuite
