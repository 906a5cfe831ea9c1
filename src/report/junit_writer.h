#pragma once
// JunitWriter: the run as one JUnit XML document on a single line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_line.h"
#include "report/report_writer.h"
#include "terminal/output_sink.h"

namespace hwsuite {

// The testsuite start tag with the run's counts.
ReportLine junit_testsuite_tag(const RunCounts& counts);

// The testcase element of one result, on one line.
std::string junit_testcase(const TestResult& result);
void append_junit_testcase(std::string& element, const TestResult& result);

// `text` escaped for an XML attribute value or element text in a one-line document: markup
// characters and line breaks as references, and every byte that XML cannot carry (control
// characters, U+FFFE and U+FFFF, bytes that are not part of valid UTF-8) written visibly as
// \xHH, byte by byte.
void append_xml_text(std::string& document, std::string_view text);

// The declaration is written at run start, every other piece at run finish, each as a write
// request of its own (the testcase elements together one piece, the closing tags another);
// only the last piece, the line feed, passes the document on. The testcase elements are kept
// until then. A listing in this format is written by PrettyWriter, so the listing operations
// write nothing.
class JunitWriter final : public ReportWriter {
 public:
  explicit JunitWriter(OutputSink sink) : sink_(std::move(sink)) {}

  Expected<void, IoError> listing_start() override;
  Expected<void, IoError> test_listed(const ListedTest& test) override;
  Expected<void, IoError> listing_finish(const ListingCounts& counts) override;
  Expected<void, IoError> run_start(std::uint64_t test_count,
                                    std::optional<std::uint64_t> shuffle_seed) override;
  Expected<void, IoError> test_finished(const TestResult& result) override;
  Expected<bool, IoError> run_finish(const RunCounts& counts) override;

 private:
  OutputSink sink_;
  std::string testcases_;  // the testcase elements, one after another
};

}  // namespace hwsuite
