/*
 * Exercises how test bodies are run and judged. A table of bodies covering each kind of failure,
 * skip and exception goes through run_test_body on a recording set aside from this test's own.
 * Each outcome is compared field by field with an expected one that is built afterwards from the
 * line numbers the bodies noted. Further tests cover how failures are rendered and how a
 * should-fail test's expected text is matched. Others cover how checks print values and compare C
 * strings, the recorder's bounds and its naming of threads left running, and benchmark measuring
 * and summary figures.
 */
#include "runner/test_body.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <iomanip>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "hwsuite/hwsuite.h"
#include "runner/recorder.h"
#include "runner/test_case.h"
#include "support/recording_set_aside.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace hwsuite {

namespace {

HW_SUITE(runner::test_body);

// Every field of a failure and of an outcome, for the context of a check that compares them.
std::string described(const FailureRecord& failure) {
  // Every field is printed, the origin as its number, so that a mismatch in any field shows in the
  // context, not only one in the rendered message.
  std::ostringstream out;
  out << "{" << failure.file << ":" << failure.line << " origin "
      << static_cast<int>(failure.origin) << (failure.fatal ? " fatal " : " non-fatal ")
      << std::quoted(failure.message) << " type " << std::quoted(failure.thrown_type) << " section "
      << std::quoted(failure.section) << "}";
  return out.str();
}

std::string described(const TestOutcome& outcome) {
  std::ostringstream out;
  out << "{verdict " << static_cast<int>(outcome.verdict) << ", reason "
      << std::quoted(outcome.reason) << ", failures [";
  for (const FailureRecord& failure : outcome.failures) {
    out << "\n    " << described(failure);
  }
  out << "]}";
  return out.str();
}

// Under AddressSanitizer, the leak checker is paused around bodies that stop inside destructors;
// in other builds these two do nothing.
void disable_leak_check() {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
}

void enable_leak_check() {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
}

// Set by each body on the line before its (first) check.
int g_line = 0;

// The failure that a check on the line after g_line records, in this file. It is fatal by default
// because most cases use HW_ASSERT, and its thrown type is empty.
FailureRecord check_failure(std::string message, bool fatal = true) {
  return FailureRecord{__FILE__,
                       static_cast<std::uint32_t>(g_line + 1),
                       FailureOrigin::check,
                       fatal,
                       std::move(message),
                       ""};
}

TestCase test_of(void (*body)(), bool should_fail = false,
                 std::optional<std::string_view> expected = std::nullopt) {
  TestCase test;
  test.name = "t";
  test.test = body;
  test.should_fail = should_fail;
  test.expected_message = expected;
  return test;
}

// The test's body run as the harness runs it, on a recording of its own.
BodyOutcome run_body(const TestCase& test, bool measure = false) {
  // Runs the body on a recording of its own, so that what it records becomes the outcome under
  // test and does not count against this test.
  return with_recording_set_aside([&] { return run_test_body(test, measure); });
}

TestOutcome run(void (*body)(), bool should_fail = false,
                std::optional<std::string_view> expected = std::nullopt) {
  return run_body(test_of(body, should_fail, expected)).outcome;
}

// A failed outcome keeps its reason empty; the failures themselves carry the text.
TestOutcome failed_with(std::vector<FailureRecord> failures) {
  return TestOutcome{Verdict::failed, "", std::move(failures)};
}

struct Opaque {
  // Never equal, even to itself, and with neither operator<< nor Printer, so every equality check
  // on it fails and shows the cannot-be-shown note.
  bool operator==(const Opaque&) const { return false; }
};

FailureRecord thrown(FailureOrigin origin, std::string type, std::string message) {
  FailureRecord failure{"", 0, origin, true, std::move(message), std::move(type)};
  return failure;
}

struct NullWhat : std::exception {
  // A null what() gives the exception_without_what origin and an empty message.
  const char* what() const noexcept override { return nullptr; }
};

// Set by each destructor below on the line before its check.
int g_destructor_line = 0;

// Like check_failure, but placed on the line after g_destructor_line, which the destructors below
// set.
FailureRecord destructor_failure(std::string message) {
  FailureRecord failure = check_failure(std::move(message));
  failure.line = static_cast<std::uint32_t>(g_destructor_line + 1);
  return failure;
}

struct AssertsInItsDestructor {
  // Destructors are implicitly noexcept. These structs show what is recorded when a check, a skip
  // or an exception ends the test inside one.
  ~AssertsInItsDestructor() {
    g_destructor_line = __LINE__;
    HW_ASSERT_EQ(1, 2);
  }
};

struct FailsInItsDestructor {
  ~FailsInItsDestructor() {
    g_destructor_line = __LINE__;
    HW_FAIL("in the destructor");
  }
};

struct SkipsInItsDestructor {
  ~SkipsInItsDestructor() { HW_SKIP("skipped in the destructor"); }
};

// The throw is reached through a call, so it is not written in the destructor's own body.
[[noreturn]] void throw_runtime_error(const char* text) { throw std::runtime_error(text); }

struct ThrowsInItsDestructor {
  ~ThrowsInItsDestructor() { throw_runtime_error("thrown by a destructor"); }
};

// Serves as the fixture below: its HW_FAIL runs when the fixture is destroyed, after the empty
// body has passed.
struct FailingTearDown {
  ~FailingTearDown() {
    g_destructor_line = __LINE__;
    HW_FAIL("tear-down failed");
  }
};

// A fixture test as HW_TEST_F declares one.
HWSUITE_FIXTURE_CLASS_(FailingTearDown, FixtureTest)
void FixtureTest::hwsuite_body() {}

// The first case passes and the "starts afresh" case near the end checks that no exception is
// still in flight. Together they show that what an earlier case left behind does not leak into a
// later one in the same process.
HW_TEST(run_test_body_judges_each_kind_of_body) {
  struct Case {
    const char* label;
    void (*body)();
    // Called after the body ran, when g_line is known.
    TestOutcome (*expected)();
  };
  // A loop, not a table of tests: the last cases show that a test after the others, in the
  // same process, starts afresh. Each check takes its context as arguments: a scoped context
  // (HW_INFO) would be appended to the failures the bodies record.
  const Case cases[] = {
      {"passes", [] { HW_ASSERT(true); }, [] { return TestOutcome{}; }},
      {"assertion",
       [] {
         // g_line marks this line, so check_failure places the expected failure on the next one,
         // the HW_ASSERT.
         g_line = __LINE__;
         HW_ASSERT(1 > 2);
       },
       [] { return failed_with({check_failure("1 > 2\n   left: 1\n  right: 2")}); }},
      {"comparison",
       [] {
         // The expected left value shows the quote and the newline escaped, the way checks print
         // strings.
         const std::string text = "a\"b\n";
         g_line = __LINE__;
         HW_ASSERT_EQ(text, std::string("ab"));
       },
       [] {
         return failed_with({check_failure(
             "text == std::string(\"ab\")\n   left: \"a\\\"b\\n\"\n  right: \"ab\"")});
       }},
      {"mixed signs",
       [] {
         g_line = __LINE__;
         // Converted to unsigned int, -1 becomes 4294967295, so a plain == would hold. This check
         // fails and shows -1, so it compares values across signs; the next case shows that 7u and
         // 7 still compare equal.
         HW_ASSERT_EQ(-1, 4294967295u);
       },
       [] {
         return failed_with({check_failure("-1 == 4294967295u\n   left: -1\n  right: 4294967295")});
       }},
      {"mixed signs, equal", [] { HW_ASSERT_EQ(7u, 7); }, [] { return TestOutcome{}; }},
      {"inequality",
       [] {
         g_line = __LINE__;
         HW_ASSERT_NE(3, 3);
       },
       [] { return failed_with({check_failure("3 != 3\n   left: 3\n  right: 3")}); }},
      {"message",
       [] {
         g_line = __LINE__;
         // HW_FAIL records with the message origin, not the check origin, at the same line rule.
         HW_FAIL("boom");
       },
       [] {
         FailureRecord failure = check_failure("boom");
         failure.origin = FailureOrigin::message;
         return failed_with({failure});
       }},
      {"message and context",
       [] {
         g_line = __LINE__;
         // Arguments after the message are joined into one indented context line: "boom", then "
         // at step 3".
         HW_FAIL("boom", "at step ", 3);
       },
       [] {
         FailureRecord failure = check_failure("boom\n  at step 3");
         failure.origin = FailureOrigin::message;
         return failed_with({failure});
       }},
      {"exception", [] { throw std::out_of_range("frame too short"); },
       [] {
         return failed_with(
             {thrown(FailureOrigin::exception, "std::out_of_range", "frame too short")});
       }},
      {"exception whose what() is null", [] { throw NullWhat(); },
       [] {
         // The type is shown by its full name, anonymous namespace included.
         return failed_with({thrown(FailureOrigin::exception_without_what,
                                    "hwsuite::(anonymous namespace)::NullWhat", "")});
       }},
      {"other exception", [] { throw 42; },
       [] { return failed_with({thrown(FailureOrigin::foreign_exception, "int", "")}); }},
      {"string", [] { throw std::string("square: 1 argument(s) expected"); },
       [] {
         // A thrown std::string is foreign, not a std::exception, yet its contents become the
         // message.
         return failed_with({thrown(FailureOrigin::foreign_exception, "std::string",
                                    "square: 1 argument(s) expected")});
       }},
      {"C string", [] { throw "too short"; },
       [] {
         return failed_with({thrown(FailureOrigin::foreign_exception, "const char*", "too short")});
       }},
      {"a fatal check in a local object's destructor at the end of its scope",
       [] {
         { const AssertsInItsDestructor guard; }
         // Reached only if the fatal check in the destructor did not end the test; the expected
         // outcome has that single failure, so this is never recorded.
         HW_FAIL("not reached");
       },
       [] { return failed_with({destructor_failure("1 == 2\n   left: 1\n  right: 2")}); }},
      {"HW_FAIL in a destructor while another failure unwinds",
       [] {
         // Declared before the failing assertion, so its destructor runs while that assertion
         // unwinds. Both failures are kept, the assertion's first.
         const FailsInItsDestructor guard;
         g_line = __LINE__;
         HW_ASSERT(false);
       },
       [] {
         FailureRecord in_destructor = check_failure("in the destructor");
         in_destructor.line = static_cast<std::uint32_t>(g_destructor_line + 1);
         in_destructor.origin = FailureOrigin::message;
         return failed_with({check_failure("false"), in_destructor});
       }},
      {"HW_SKIP in a destructor",
       [] {
         { const SkipsInItsDestructor guard; }
         HW_FAIL("not reached");
       },
       [] {
         // A skip inside a destructor ends the test as skipped, with its text as the reason and no
         // failures.
         return TestOutcome{Verdict::skipped, "skipped in the destructor", {}};
       }},
      {"an exception from a destructor that cannot throw",
       [] {
         { const ThrowsInItsDestructor guard; }
         HW_FAIL("not reached");
       },
       [] {
         // The exception that leaves a noexcept destructor is recorded as an ordinary thrown
         // std::runtime_error, and the loop goes on to the next cases.
         return failed_with(
             {thrown(FailureOrigin::exception, "std::runtime_error", "thrown by a destructor")});
       }},
      {"HW_FAIL in a fixture's tear-down", &detail::run_fixture_test<FixtureTest>,
       [] {
         // The tear-down's failure sits at g_destructor_line + 1 and carries the message origin,
         // because HW_FAIL made it.
         FailureRecord failure = destructor_failure("tear-down failed");
         failure.origin = FailureOrigin::message;
         return failed_with({failure});
       }},
      {"a test after those starts afresh", [] { HW_ASSERT_EQ(std::uncaught_exceptions(), 0); },
       [] { return TestOutcome{}; }},
      {"unprintable",
       [] {
         g_line = __LINE__;
         // The two sides are never equal, and each prints as the note for types that cannot be
         // shown.
         HW_ASSERT_EQ(Opaque{}, Opaque{});
       },
       [] {
         const std::string note =
             "(cannot be shown: give its type an operator<< or a hwsuite::Printer)";
         return failed_with(
             {check_failure("Opaque{} == Opaque{}\n   left: " + note + "\n  right: " + note)});
       }},
      {"checks go on, an assertion stops",
       [] {
         g_line = __LINE__;
         // With g_line set here, the failures land at g_line + 1 (this CHECK_LT), + 3 (the
         // CHECK_GE) and + 4 (the ASSERT); the CHECK after the assertion never runs.
         HW_CHECK_LT(2, 1);
         HW_CHECK(true);
         HW_CHECK_GE(1, 2, "second");
         HW_ASSERT(false);
         HW_CHECK(false);  // not reached
       },
       [] {
         FailureRecord first = check_failure("2 < 1\n   left: 2\n  right: 1", false);
         FailureRecord second = check_failure("1 >= 2\n   left: 1\n  right: 2\n  second", false);
         second.line += 2;
         FailureRecord fatal = check_failure("false");
         fatal.line += 3;
         return failed_with({first, second, fatal});
       }},
      {"a swallowed assertion still fails",
       [] {
         // The body catches what HW_ASSERT threw, but the failure was recorded before the throw,
         // so the verdict stays failed.
         try {
           g_line = __LINE__;
           HW_ASSERT_GT(1, 2);
         } catch (...) {
         }
       },
       [] { return failed_with({check_failure("1 > 2\n   left: 1\n  right: 2")}); }},
      {"an assertion fails in a destructor while an exception unwinds",
       [] {
         // This destructor's assertion runs while the runtime_error unwinds. Its failure is
         // recorded first, then the exception that left the body.
         struct ClosesThePort {
           ~ClosesThePort() {
             g_line = __LINE__;
             HW_ASSERT(false, "the port stayed open");
           }
         };
         const ClosesThePort closes;
         throw std::runtime_error("the reply timed out");
       },
       [] {
         return failed_with(
             {check_failure("false\n  the port stayed open"),
              thrown(FailureOrigin::exception, "std::runtime_error", "the reply timed out")});
       }},
      {"skip",
       [] {
         // The skip ends the body, so the HW_FAIL after it records nothing.
         HW_SKIP("no rig attached");
         HW_FAIL("not reached");
       },
       [] {
         return TestOutcome{Verdict::skipped, "no rig attached", {}};
       }},
      {"a failure before a skip fails",
       [] {
         g_line = __LINE__;
         // A failure recorded before HW_SKIP decides the verdict: the test fails, and the skip
         // leaves no reason.
         HW_CHECK(false);
         HW_SKIP("no rig attached");
       },
       [] { return failed_with({check_failure("false", false)}); }},
      {"a fatal check on another thread ends that thread, and the test fails at its end",
       [] {
         // The fatal check ends only this thread. Its failure carries the check's context, and the
         // main body goes on, its own check passes, and the test fails at its end.
         std::thread([] {
           g_line = __LINE__;
           HW_ASSERT_EQ(1, 2, "on a thread");
           HW_FAIL("not reached");
         }).join();
         HW_CHECK(true);
       },
       [] {
         return failed_with({check_failure("1 == 2\n   left: 1\n  right: 2\n  on a thread")});
       }},
  };
  for (const Case& c : cases) {
    // A test stopped inside a destructor leaves what the frames above it held, the exception
    // that was unwinding through them, and a fixture being destroyed.
    const std::string_view label = c.label;
    const bool leaves_memory = label.find("destructor") != std::string_view::npos ||
                               label.find("tear-down") != std::string_view::npos;
    if (leaves_memory) {
      disable_leak_check();
    }
    // Each case builds a fresh test case and runs it on its own recording.
    const BodyOutcome body = run_body(test_of(c.body));
    if (leaves_memory) {
      enable_leak_check();
    }
    const TestOutcome expected = c.expected();
    // Each check carries the case label, both descriptions and both rendered messages, since every
    // case runs under this one test's name.
    HW_CHECK_EQ(body.outcome, expected, c.label, "\n  outcome:  ", described(body.outcome),
                "\n  expected: ", described(expected), "\n", failure_message(body.outcome),
                "\n---\n", failure_message(expected));
    // No case is a benchmark, so no figures are expected.
    HW_CHECK(!body.bench, c.label);
  }
}

HW_TEST(run_test_body_renders_each_failure_with_its_own_words_and_location) {
  g_line = 0;
  const TestOutcome outcome = run([] {
    g_line = __LINE__;
    HW_CHECK_EQ(1, 2);
    HW_FAIL("boom");
  });
  const auto at = [](int line) { return std::string(__FILE__) + ":" + std::to_string(line); };
  // Each failure renders as file:line and its text, with check failures prefixed "check failed:",
  // one per line.
  HW_CHECK_EQ(failure_message(outcome), at(g_line + 1) +
                                            ": check failed: 1 == 2\n   left: 1\n  right: 2\n" +
                                            at(g_line + 2) + ": boom");
  // An exception renders as the thrown type and then its what(), after a colon.
  HW_CHECK_EQ(failure_message(run([] { throw std::runtime_error("bad"); })),
              "the test threw std::runtime_error: bad");
  HW_CHECK_EQ(failure_message(run([] { throw 1; })),
              "the test threw int, which is not a std::exception");
  HW_CHECK_EQ(failure_message(run([] { throw std::string("text"); })),
              "the test threw std::string, which is not a std::exception: text");
  HW_CHECK_EQ(failure_message(run([] { throw NullWhat(); })),
              "the test threw hwsuite::(anonymous namespace)::NullWhat, whose what() is null");
}

void passes() {}
void fails_with_text() { HW_FAIL("frame too short"); }
void fails_a_check() { HW_ASSERT_EQ(1, 2); }
void skips() { HW_SKIP("later"); }

HW_TEST(run_test_body_matches_a_should_fail_tests_text_against_the_failures_own_messages_only) {
  const auto check_outcome = [](const char* what, const TestOutcome& outcome,
                                const TestOutcome& expected) {
    HW_CHECK_EQ(outcome, expected, what, "\n  outcome:  ", described(outcome),
                "\n  expected: ", described(expected));
  };
  check_outcome("no text expected", run(fails_with_text, true), TestOutcome{});
  // The expected text is found as a substring of a failure's own message: "too short" lies inside
  // "frame too short".
  check_outcome("HW_FAIL's text", run(fails_with_text, true, "too short"), TestOutcome{});
  check_outcome("the exception's what()",
                run([] { throw std::length_error("too short"); }, true, "too short"),
                TestOutcome{});
  // A check's own message includes its value lines, so "right: 2" matches.
  check_outcome("the check's values", run(fails_a_check, true, "right: 2"), TestOutcome{});
  check_outcome("a test that passed", run(passes, true, "x"),
                (TestOutcome{Verdict::failed, "the test did not fail, and it should have", {}}));
  // A skip stays a skip even for a test that should fail.
  check_outcome("a test that skipped", run(skips, true, "x"),
                (TestOutcome{Verdict::skipped, "later", {}}));
  // The location, the file name and the harness's words are not the failure's own message.
  // (A scoped context would be appended to the failure's message, so each check takes the
  // text as an argument.)
  for (const char* text : {"test_body_test.cpp", ".cpp:", "assertion failed", "exception"}) {
    // Only "exception" begins with 'e', and that text runs a throwing body; the others fail a
    // check. The unary plus turns the captureless lambda into a function pointer, so both branches
    // of the conditional have the same type.
    const TestOutcome outcome =
        run(text[0] == 'e' ? +[] { throw std::runtime_error("bad"); } : fails_a_check, true, text);
    HW_CHECK_EQ(outcome.verdict, Verdict::failed, text);
    // On a mismatch, the failures are cleared and the whole explanation moves into the reason.
    HW_CHECK(outcome.failures.empty(), text);
    HW_CHECK_EQ(outcome.reason.rfind(
                    "the test failed, but its failure does not contain the expected text\n  "
                    "failure: ",
                    0),
                0u, text);
    HW_CHECK(outcome.reason.ends_with(std::string("\n  expected text: ") + text), text);
  }
}

// Colour has no operator<<, so it prints as its underlying number; Shape does have one, and it is
// used.
enum class Colour { red = 2 };
enum class Shape { square };
std::ostream& operator<<(std::ostream& out, Shape) { return out << "Shape::square"; }

struct Point {
  int x;
  int y;
  bool operator==(const Point&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Point& p) {
  return out << "(" << p.x << ", " << p.y << ")";
}

struct Temperature {
  double celsius;
  bool operator==(const Temperature&) const = default;
};

}  // namespace
}  // namespace hwsuite

// Specialising hwsuite::Printer lets a type without operator<< be shown. value() writes the
// number, and write() appends text after it.
template <>
struct hwsuite::Printer<hwsuite::Temperature> {
  static void print(ValueWriter& out, const Temperature& t) {
    out.value(t.celsius).write(
        " \xc2\xb0"
        "C");
  }
};

namespace hwsuite {
namespace {

// The two value lines of a failed equality of `a` and `b`.
template <typename A, typename B>
std::string shown(const A& a, const B& b) {
  // A failure's message has the expression on its first line and the two value lines after it. A
  // check that passes gives the marker text, which then fails the caller's comparison.
  const TestOutcome outcome = recorded([&] { HW_ASSERT_EQ(a, b); });
  if (outcome.failures.size() != 1) {
    return "(no failure)";
  }
  const std::string& message = outcome.failures[0].message;
  return message.substr(message.find('\n') + 1);
}

HW_TEST(checks_show_every_kind_of_value) {
  const char text[] = "abc";
  char other[] = "abd";
  const std::map<std::string, int> counts = {{"a", 1}};
  const std::pair<int, std::string_view> pair = {1, "x"};
  HW_CHECK_EQ(shown(std::vector<int>{1, 2}, std::vector<int>{1}), "   left: [1, 2]\n  right: [1]");
  HW_CHECK_EQ(shown(std::array<char, 2>{'a', '\n'}, std::array<char, 2>{}),
              "   left: ['a', '\\n']\n  right: ['\\x00', '\\x00']");
  HW_CHECK_EQ(shown(pair, std::pair<int, std::string_view>{2, "y"}),
              "   left: (1, \"x\")\n  right: (2, \"y\")");
  HW_CHECK_EQ(shown(std::optional<int>(3), std::optional<int>()),
              "   left: optional(3)\n  right: nullopt");
  HW_CHECK_EQ(shown(counts, std::map<std::string, int>{}), "   left: [(\"a\", 1)]\n  right: []");
  HW_CHECK_EQ(shown(std::string_view("a"), "b"), "   left: \"a\"\n  right: \"b\"");
  // Char arrays print as strings, not as lists of elements.
  HW_CHECK_EQ(shown(text, other), "   left: \"abc\"\n  right: \"abd\"");
  HW_CHECK_EQ(shown(Colour::red, Colour{3}), "   left: 2\n  right: 3");
  HW_CHECK_EQ(shown(Point{1, 2}, Point{2, 1}), "   left: (1, 2)\n  right: (2, 1)");
  HW_CHECK_EQ(shown(std::vector<Point>{{1, 2}}, std::vector<Point>{}),
              "   left: [(1, 2)]\n  right: []");
  HW_CHECK_EQ(shown(Temperature{21.5}, Temperature{-3}),
              "   left: 21.5 \xc2\xb0"
              "C\n  right: -3 \xc2\xb0"
              "C");
  // The float 0.2f prints as 0.2, not as the longer digits of its double value.
  HW_CHECK_EQ(shown(0.1, 0.2f), "   left: 0.1\n  right: 0.2");
  // A null char pointer prints as "(null)" and is not read.
  HW_CHECK_EQ(shown(static_cast<const char*>(nullptr), "x"), "   left: (null)\n  right: \"x\"");
  HW_CHECK_EQ(shown(std::vector<Opaque>{{}}, std::vector<Opaque>{}),
              "   left: (cannot be shown: give its type an operator<< or a hwsuite::Printer)\n"
              "  right: (cannot be shown: give its type an operator<< or a hwsuite::Printer)");
  std::vector<int> many(150, 7);
  const std::string shown_many = shown(many, std::vector<int>{});
  // 150 elements are more than are shown, so the list ends in "..." and only its tail is compared.
  HW_CHECK_EQ(shown_many.substr(shown_many.find("7, 7, ...]")), "7, 7, ...]\n  right: []");
  // An enumeration with an operator<< shows with it.
  const TestOutcome shape = recorded([] { HW_CHECK_NE(Shape::square, Shape::square); });
  HW_ASSERT_EQ(shape.failures.size(), 1u);
  HW_CHECK_EQ(shape.failures[0].message,
              "Shape::square != Shape::square\n   left: Shape::square\n  right: Shape::square");
}

HW_TEST(checks_compare_c_strings_by_their_contents) {
  const std::string abc = "abc";
  char buffer[] = "abc";
  const char* pointer = abc.c_str();
  const TestOutcome by_contents = recorded([&] {
    // Char pointers and arrays compare as C strings: equal contents, lexicographic order, null
    // unequal to a string, and two nulls equal all hold, so nothing is recorded.
    HW_CHECK_EQ(pointer, "abc");
    HW_CHECK_EQ(buffer, pointer);
    HW_CHECK_LT(pointer, "abd");
    HW_CHECK_NE(static_cast<const char*>(nullptr), pointer);
    HW_CHECK_EQ(static_cast<const char*>(nullptr), static_cast<char*>(nullptr));
  });
  HW_CHECK_EQ(by_contents, TestOutcome{}, described(by_contents));
  // Addresses are compared when the test asks for them.
  const TestOutcome outcome = recorded(
      [&] { HW_CHECK_EQ(static_cast<const void*>(pointer), static_cast<const void*>(buffer)); });
  HW_ASSERT_EQ(outcome.failures.size(), 1u);
  // Cast to void pointers, they compare as addresses, which print as hex. The value line starts
  // right after the expression line, so its position equals that line's length plus the newline.
  HW_CHECK_EQ(outcome.failures[0].message.find("   left: 0x"),
              std::string("static_cast<const void*>(pointer) == static_cast<const void*>(buffer)\n")
                  .size());
}

// The recorder's own tests: each runs the recorder through its tests' sequence on its own,
// with this test's recording set aside, and checks what it returned afterwards. The checks
// inside the sequence are the recorder's subject.
HW_TEST(recorder_keeps_failures_from_other_threads_and_bounds_what_it_keeps) {
  // Each message is half the bound, so two of them plus the file name exceed k_kept_failure_bytes
  // and the second one is cut.
  const std::string long_text(k_kept_failure_bytes / 2, 'x');
  TestOutcome threads;
  TestOutcome bounded;
  TestOutcome afterwards;
  with_recording_set_aside([&] {
    begin_recording();
    std::thread([] {
      HW_CHECK_EQ(1, 2);
      HW_CHECK(false, "still running");
    }).join();
    // Both checks ran on another thread, yet both are in the outcome.
    threads = end_recording();

    begin_recording();
    HW_CHECK(false, long_text);
    HW_CHECK(false, long_text);
    // These two come after the bound is reached; they are counted, not kept.
    HW_CHECK(false);
    HW_CHECK(false);
    // The TestStop that ends the test is caught so that the sequence can reach end_recording.
    try {
      g_line = __LINE__;
      HW_ASSERT_EQ(1, 2);
    } catch (const TestStop&) {
    }
    bounded = end_recording();

    // Nothing recorded before a test carries over into it.
    begin_recording();
    afterwards = end_recording();
  });
  HW_CHECK_EQ(afterwards, TestOutcome{}, described(afterwards));

  HW_ASSERT_EQ(threads.failures.size(), 2u);
  HW_CHECK_EQ(threads.failures[1].message, "false\n  still running");

  HW_ASSERT_EQ(bounded.failures.size(), 4u);
  HW_CHECK_EQ(bounded.failures[0].message, "false\n  " + long_text);
  // The second is cut where the two reach the bound (the file name counts too).
  const std::size_t kept =
      k_kept_failure_bytes - bounded.failures[0].message.size() - std::string_view(__FILE__).size();
  // The count not shown is the full message ("false", a newline and two spaces, 8 bytes, then the
  // text) minus what was kept.
  const std::string note =
      "\n[" + std::to_string(long_text.size() + 8 - kept) + " more bytes not shown]";
  HW_CHECK_EQ(bounded.failures[1].message.size(), kept + note.size());
  HW_CHECK(bounded.failures[1].message.ends_with("xx" + note));
  // The dropped failures are summed up in a single message-origin record.
  HW_CHECK_EQ(bounded.failures[2].message, "[2 more failures not shown]");
  HW_CHECK_EQ(bounded.failures[2].origin, FailureOrigin::message);
  // The fatal failure that ended the test is kept, last, past the bound.
  const FailureRecord fatal = check_failure("1 == 2\n   left: 1\n  right: 2");
  // Though past the bound, the fatal failure is kept whole, at its own line.
  HW_CHECK_EQ(bounded.failures[3], fatal, described(bounded.failures[3]), "\n", described(fatal));
}

HW_TEST(recorder_names_the_test_that_left_a_thread_when_the_thread_fails_later) {
  std::atomic<long> thread_id{0};
  std::atomic<int> step{0};
  // Spins until the other thread reaches a step. Steps 1 to 5 alternate between the two threads,
  // so each check lands in a chosen recording window.
  const auto wait_for = [&](int value) {
    while (step.load() < value) {
      std::this_thread::yield();
    }
  };
  TestOutcome left_it;
  TestOutcome innocent;
  TestOutcome next;
  with_recording_set_aside([&] {
    begin_recording("left_it", "t.cpp", 3);
    std::thread left([&] {
      // The kernel thread id, later given to note_left_threads so that this thread's failures name
      // left_it.
      thread_id = static_cast<long>(::syscall(SYS_gettid));
      step = 1;
      wait_for(2);
      HW_CHECK_EQ(1, 2);  // while the next test runs
      step = 3;
      wait_for(4);
      HW_CHECK(false);  // between tests
      step = 5;
    });
    wait_for(1);
    // left_it ends with the thread still running and nothing failed yet, so its outcome is empty.
    left_it = end_recording();
    const long ids[] = {thread_id.load()};
    note_left_threads(ids, "left_it");

    begin_recording("innocent", "t.cpp", 9);
    // Releases the thread's first check while innocent is recording; the failure lands there, with
    // a note naming left_it.
    step = 2;
    wait_for(3);
    innocent = end_recording();
    // A failure between tests is the next test's, named the same way.
    step = 4;
    wait_for(5);
    // Joined before the next recording begins, so the check made between tests has finished before
    // next starts.
    left.join();
    begin_recording("next", "t.cpp", 12);
    next = end_recording();
  });
  HW_CHECK_EQ(left_it, TestOutcome{}, described(left_it));
  HW_ASSERT_EQ(innocent.failures.size(), 1u);
  HW_CHECK_EQ(innocent.failures[0].message,
              "1 == 2\n   left: 1\n  right: 2\n  on a thread that test left_it left running");
  HW_ASSERT_EQ(next.failures.size(), 1u);
  HW_CHECK_EQ(next.failures[0].message, "false\n  on a thread that test left_it left running");
}

struct CheckingPrinter {
  int value;
  bool operator==(const CheckingPrinter&) const { return false; }
};

// An operator<< that runs a check of its own, which fails and shows values of its own.
std::ostream& operator<<(std::ostream& out, const CheckingPrinter& shown_value) {
  out << "outer(";
  const Point across{shown_value.value, 0};
  const Point up{0, shown_value.value};
  // Runs while the outer check prints its values, once for each side, and fails both times.
  HW_CHECK_EQ(across, up);
  return out << shown_value.value << ")";
}

HW_TEST(checks_show_a_value_whole_when_its_operator_runs_a_check) {
  const TestOutcome outcome = recorded([] { HW_CHECK_EQ(CheckingPrinter{1}, CheckingPrinter{2}); });
  std::vector<std::string> messages;
  for (const FailureRecord& failure : outcome.failures) {
    messages.push_back(failure.message);
  }
  // The printer's own two failures come first. Then comes the outer failure, whose values are the
  // printer's whole output, "outer(1)" and "outer(2)", untouched by the nested checks.
  HW_CHECK_EQ(
      messages,
      (std::vector<std::string>{
          "across == up\n   left: (1, 0)\n  right: (0, 1)",
          "across == up\n   left: (2, 0)\n  right: (0, 2)",
          "CheckingPrinter{1} == CheckingPrinter{2}\n   left: outer(1)\n  right: outer(2)"}));
}

int iterations_seen = 0;
void counting_bench(Bencher& bench) {
  // Counts each run of the iterated lambda, however many times Bencher repeats it.
  bench.iter([] { ++iterations_seen; });
}

HW_TEST(run_test_body_runs_a_benchmark_once_as_a_test_and_measures_it_when_asked) {
  TestCase bench;
  bench.name = "b";
  bench.benchmark = true;
  bench.bench = counting_bench;
  iterations_seen = 0;
  const BodyOutcome once = run_body(bench, false);
  HW_CHECK_EQ(once.outcome, TestOutcome{}, described(once.outcome));
  // Without measuring, the benchmark's body runs exactly once, like a test, and gives no figures.
  HW_CHECK_EQ(iterations_seen, 1);
  HW_CHECK(!once.bench);

  const BodyOutcome measured = run_body(bench, true);
  HW_CHECK_EQ(measured.outcome, TestOutcome{}, described(measured.outcome));
  HW_ASSERT(measured.bench);
  // A measured run repeats the body over many samples, so the count goes far beyond one.
  HW_CHECK_GT(iterations_seen, 1000);
}

// The figures are the median and the median absolute deviation: samples that the scheduler
// stretched (a sample preempted for a time slice) move neither.
HW_TEST(summarise_samples_gives_the_median_and_the_median_absolute_deviation) {
  struct Case {
    std::vector<double> samples;
    BenchFigures figures;
  };
  // Example: sorted {1, 2, 3, 4, 100} has median 3; the distances 2, 1, 0, 1, 97 sort to 0, 1, 1,
  // 2, 97, whose median is 1, giving 3000 and 1000 ps. For the last case, the median is 0.31 and
  // the distances sort to 0, 0.01, 0.02, 0.02, 8.69, giving 310 and 20 ps.
  const Case cases[] = {
      {{}, {0, 0}},
      {{7.25}, {7'250, 0}},
      {{4, 100, 1, 3, 2}, {3'000, 1'000}},
      {{1, 2, 3, 4}, {2'500, 1'000}},
      {{10, 10, 10, 10, 10, 10, 1'000, 2'000}, {10'000, 0}},
      {{0.31, 0.30, 0.33, 0.29, 9.0}, {310, 20}},
  };
  for (const Case& c : cases) {
    const BenchFigures figures = summarise_samples(c.samples);
    // The samples are passed as context, so a failing case shows its input.
    HW_CHECK_EQ(figures.median_ps, c.figures.median_ps, c.samples);
    HW_CHECK_EQ(figures.deviation_ps, c.figures.deviation_ps, c.samples);
  }
}

}  // namespace
}  // namespace hwsuite
