/*
 * Drives parse_command_line through tables of argument lists and environments, each run through
 * parse, which puts a program name in front and turns a thrown FatalError into a message. The
 * tables pin down the order of refusals: scan errors, then repetitions, then help, then the
 * derivation's checks with the gate first. Other tables pin down the options built, the reading of
 * the shuffle, time and build-system variables, and the deprecation warning. Messages are compared
 * whole, so any change of wording shows up here.
 */
#include "cli/command_line.h"

#include <hwsuite/hwsuite.h>

#include <functional>
#include <string>
#include <vector>

#include "base/fatal_error.h"

namespace hwsuite {
namespace {

HW_SUITE(cli::command_line);

// Holds what a caller sees from one parse: the outcome, plus copies of its usage text and warning,
// which stay empty for outcomes that carry none.
struct Result {
  ParseOutcome outcome;
  std::string usage;
  std::string warnings;
  std::string fatal;  // the FatalError message, when the parse stopped
};

// The vector is taken by value so the program name can be put in front without touching the
// table's copy.
Result parse(std::vector<std::string_view> arguments, const Environment& environment = {}) {
  arguments.insert(arguments.begin(), "./suite");
  try {
    ParseOutcome outcome = parse_command_line(arguments, environment);
    std::string usage;
    std::string warnings;
    if (const auto* help = std::get_if<HelpShown>(&outcome)) {
      usage = help->usage;
    } else if (const auto* parsed = std::get_if<Parsed>(&outcome)) {
      warnings = parsed->warning;
    }
    // usage and warnings are copied before outcome is moved, because help and parsed point into
    // it.
    return Result{std::move(outcome), usage, warnings, ""};
  } catch (const FatalError& error) {
    // After a FatalError the outcome is an empty HelpShown, so checks on a fatal stop read fatal,
    // and a check that only rules out Refused must also require fatal to be empty.
    return Result{HelpShown{}, "", "", error.message()};
  }
}

// Any other outcome gives "(not refused)", so a failed comparison prints a readable line instead
// of failing on the variant access.
std::string refusal(const Result& result) {
  const auto* refused = std::get_if<Refused>(&result.outcome);
  return refused ? refused->message : "(not refused)";
}

// Together with "-Z unstable-options", this variable opens the gate; the gate cases show that "0"
// and "" open it as well, so only its presence counts.
const Environment k_gate_open{{"UNSTABLE_OPTIONS_ALLOWED", "1"}};

struct RefusalCase {
  std::vector<std::string_view> arguments;
  const char* message;
};
// Each case expects a refusal. The groups follow the parse in order: unknown names (a short
// cluster read per character, a long name matched whole, "--=1" giving an empty name), values
// attached to flags, missing values, repetitions found after the whole scan and reported in table
// order, and scan problems that beat help. The derivation checks come next in their fixed order:
// the gate, the gated options in table order with their values unread, the ignored modes, the
// thread count, the colour and the format.
const RefusalCase refusals[] = {
    {{"--bogus"}, "Unrecognized option: 'bogus'"},
    {{"--foo=1"}, "Unrecognized option: 'foo'"},
    {{"--=1"}, "Unrecognized option: ''"},
    {{"-x"}, "Unrecognized option: 'x'"},
    // A cluster of short options is read by character, not by byte.
    {{"-qx"}, "Unrecognized option: 'x'"},
    {{"-q-"}, "Unrecognized option: '-'"},
    {{"-qé"}, "Unrecognized option: 'é'"},
    {{"-é"}, "Unrecognized option: 'é'"},
    {{"--é"}, "Unrecognized option: 'é'"},
    {{"--über"}, "Unrecognized option: 'über'"},
    // A long name is the whole name: no prefixes, no clusters, no case folding; a short
    // name may be written long ("--h", "--Z") only when it exists.
    {{"--hx"}, "Unrecognized option: 'hx'"},
    {{"--Q"}, "Unrecognized option: 'Q'"},
    {{"--LIST"}, "Unrecognized option: 'LIST'"},
    {{"--list=1"}, "Option 'list' does not take an argument"},
    {{"--list="}, "Option 'list' does not take an argument"},
    {{"--h=1"}, "Option 'h' does not take an argument"},
    {{"--help="}, "Option 'help' does not take an argument"},
    {{"--help=yes"}, "Option 'help' does not take an argument"},
    {{"--q=x"}, "Option 'q' does not take an argument"},
    {{"--nocapture=0"}, "Option 'nocapture' does not take an argument"},
    {{"--logfile"}, "Argument to option 'logfile' missing"},
    {{"--test-threads"}, "Argument to option 'test-threads' missing"},
    {{"--skip", "a", "--skip"}, "Argument to option 'skip' missing"},
    {{"-Z"}, "Argument to option 'Z' missing"},
    {{"--Z"}, "Argument to option 'Z' missing"},
    {{"-qZ"}, "Argument to option 'Z' missing"},
    // The first error of the scan ends it.
    {{"--bogus", "--list="}, "Unrecognized option: 'bogus'"},
    {{"--list=", "--bogus"}, "Option 'list' does not take an argument"},
    {{"--bogus", "-Z", "x"}, "Unrecognized option: 'bogus'"},
    {{"-h", "-h"}, "Option 'help' given more than once"},
    {{"-h", "--help"}, "Option 'help' given more than once"},
    {{"--h", "-h"}, "Option 'help' given more than once"},
    {{"-hh"}, "Option 'help' given more than once"},
    {{"-q", "--quiet"}, "Option 'quiet' given more than once"},
    {{"-qq"}, "Option 'quiet' given more than once"},
    {{"--list", "--list"}, "Option 'list' given more than once"},
    {{"--color", "auto", "--color", "auto"}, "Option 'color' given more than once"},
    {{"--logfile", "a", "--logfile", "a"}, "Option 'logfile' given more than once"},
    {{"--nocapture", "--nocapture"}, "Option 'nocapture' given more than once"},
    {{"-Zunstable-options", "-Z", "unstable-options"}, "Option 'Z' given more than once"},
    {{"-Z", "x", "-Zy"}, "Option 'Z' given more than once"},
    // Repetitions are examined in table order, after the whole scan.
    {{"--list", "--list", "--bogus"}, "Unrecognized option: 'bogus'"},
    {{"--show-output", "--show-output", "--list", "--list"}, "Option 'list' given more than once"},
    {{"--list", "--list", "--include-ignored", "--include-ignored"},
     "Option 'include-ignored' given more than once"},
    {{"--nocapture", "--nocapture", "--show-output", "--show-output"},
     "Option 'show-output' given more than once"},
    // ... and before the values are read.
    {{"--test-threads", "0", "--test-threads", "0"}, "Option 'test-threads' given more than once"},
    // Scan errors and repetitions come before help.
    {{"-hx"}, "Unrecognized option: 'x'"},
    {{"-h", "--bogus"}, "Unrecognized option: 'bogus'"},
    {{"-h", "--logfile"}, "Argument to option 'logfile' missing"},
    {{"-h", "--test-threads"}, "Argument to option 'test-threads' missing"},
    {{"-h", "--list=1"}, "Option 'list' does not take an argument"},
    {{"-h", "--list", "--list"}, "Option 'list' given more than once"},
    {{"--include-ignored", "--ignored"},
     "the options --include-ignored and --ignored are mutually exclusive"},
    {{"--test-threads", "--list"},
     "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
    {{"--test-threads="},
     "argument for --test-threads must be a number > 0 (error: cannot parse integer from empty "
     "string)"},
    {{"--test-threads", ""},
     "argument for --test-threads must be a number > 0 (error: cannot parse integer from empty "
     "string)"},
    {{"--test-threads", "-3"},
     "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
    {{"--test-threads", "\u0663"},  // a digit, but not an ASCII one
     "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
    {{"--test-threads", "18446744073709551616"},
     "argument for --test-threads must be a number > 0 (error: number too large to fit in "
     "target type)"},
    {{"--test-threads", "0"}, "argument for --test-threads must not be 0"},
    {{"--test-threads=+0"}, "argument for --test-threads must not be 0"},
    {{"--test-threads", "00"}, "argument for --test-threads must not be 0"},
    {{"--color", "purple"}, "argument for --color must be auto, always, or never (was purple)"},
    {{"--color", "Always"}, "argument for --color must be auto, always, or never (was Always)"},
    {{"--color", ""}, "argument for --color must be auto, always, or never (was )"},
    {{"--color", " auto"}, "argument for --color must be auto, always, or never (was  auto)"},
    {{"--color=always="}, "argument for --color must be auto, always, or never (was always=)"},
    {{"--format", "xml"}, "argument for --format must be pretty, terse, json or junit (was xml)"},
    {{"--format", " pretty"},
     "argument for --format must be pretty, terse, json or junit (was  pretty)"},
    {{"--format", ""}, "argument for --format must be pretty, terse, json or junit (was )"},
    {{"--format", "Pretty"},
     "argument for --format must be pretty, terse, json or junit (was Pretty)"},
    {{"--format", "json "},
     "argument for --format must be pretty, terse, json or junit (was json )"},
    {{"-q", "--format", "quiet"},
     "argument for --format must be pretty, terse, json or junit (was quiet)"},
    // Earlier steps report first, whatever the order on the command line.
    {{"--color", "purple", "--format", "xml"},
     "argument for --color must be auto, always, or never (was purple)"},
    {{"--format", "xml", "--color", "purple"},
     "argument for --color must be auto, always, or never (was purple)"},
    {{"--ignored", "--include-ignored", "--test-threads", "0"},
     "the options --include-ignored and --ignored are mutually exclusive"},
    {{"--test-threads", "0", "--color", "purple"}, "argument for --test-threads must not be 0"},
    // The gate: without "-Z" every gated option is refused, in the order of the checks.
    {{"--force-run-in-process"},
     "The \"force-run-in-process\" flag is only accepted on the nightly compiler with -Z "
     "unstable-options"},
    {{"--exclude-should-panic"},
     "The \"exclude-should-panic\" flag is only accepted on the nightly compiler with -Z "
     "unstable-options"},
    {{"--fail-fast"},
     "The \"fail-fast\" flag is only accepted on the nightly compiler with -Z unstable-options"},
    {{"--report-time"},
     "The \"report-time\" flag is only accepted on the nightly compiler with -Z "
     "unstable-options"},
    {{"--ensure-time"},
     "The \"ensure-time\" flag is only accepted on the nightly compiler with -Z "
     "unstable-options"},
    {{"--shuffle"},
     "The \"shuffle\" flag is only accepted on the nightly compiler with -Z unstable-options"},
    {{"--shuffle-seed", "1"},
     "The \"shuffle-seed\" option is only accepted on the nightly compiler with -Z "
     "unstable-options"},
    {{"--format", "json"},
     "The \"json\" format is only accepted on the nightly compiler with -Z unstable-options"},
    {{"--format=junit"},
     "The \"junit\" format is only accepted on the nightly compiler with -Z unstable-options"},
    {{"--list", "--format=junit"},
     "The \"junit\" format is only accepted on the nightly compiler with -Z unstable-options"},
    // The value of a gated option is not looked at before the gate.
    {{"--shuffle-seed", "x"},
     "The \"shuffle-seed\" option is only accepted on the nightly compiler with -Z "
     "unstable-options"},
    // Gated options are checked in this order, whatever the order on the command line.
    {{"--shuffle", "--fail-fast", "--force-run-in-process"},
     "The \"force-run-in-process\" flag is only accepted on the nightly compiler with -Z "
     "unstable-options"},
    {{"--ensure-time", "--force-run-in-process"},
     "The \"force-run-in-process\" flag is only accepted on the nightly compiler with -Z "
     "unstable-options"},
    {{"--fail-fast", "--exclude-should-panic"},
     "The \"exclude-should-panic\" flag is only accepted on the nightly compiler with -Z "
     "unstable-options"},
    {{"--report-time", "--fail-fast"},
     "The \"fail-fast\" flag is only accepted on the nightly compiler with -Z unstable-options"},
    {{"--ensure-time", "--report-time"},
     "The \"report-time\" flag is only accepted on the nightly compiler with -Z "
     "unstable-options"},
    {{"--shuffle", "--ensure-time"},
     "The \"ensure-time\" flag is only accepted on the nightly compiler with -Z "
     "unstable-options"},
    {{"--shuffle-seed", "1", "--shuffle"},
     "The \"shuffle\" flag is only accepted on the nightly compiler with -Z unstable-options"},
    {{"--shuffle-seed", "x", "--shuffle"},
     "The \"shuffle\" flag is only accepted on the nightly compiler with -Z unstable-options"},
    {{"--format", "json", "--shuffle-seed", "x"},
     "The \"shuffle-seed\" option is only accepted on the nightly compiler with -Z "
     "unstable-options"},
    {{"--format", "json", "--ignored", "--include-ignored"},
     "the options --include-ignored and --ignored are mutually exclusive"},
    {{"--fail-fast", "--include-ignored", "--ignored"},
     "The \"fail-fast\" flag is only accepted on the nightly compiler with -Z unstable-options"},
    {{"-Z", "unstable-options"}, "the option `Z` is only accepted on the nightly compiler"},
    {{"-Z", "unstable-options", "--shuffle"},
     "the option `Z` is only accepted on the nightly compiler"},
    {{"-Z", "unstable-options", "--format", "json"},
     "the option `Z` is only accepted on the nightly compiler"},
    {{"-Z", "bogus"}, "the option `Z` is only accepted on the nightly compiler"},
    {{"-Z", "x", "--fail-fast"}, "the option `Z` is only accepted on the nightly compiler"},
};

// usage and warnings must stay empty, which also fails a case whose arguments end in help or in a
// successful parse.
HW_TEST_EACH(refuses_with_the_first_problem_found, refusals, c) {
  HW_CAPTURE(c.arguments);
  const Result result = parse(c.arguments);
  HW_CHECK_EQ(refusal(result), c.message);
  HW_CHECK_EQ(result.usage, "");
  HW_CHECK_EQ(result.warnings, "");
}

struct GateCase {
  std::vector<std::string_view> arguments;
  Environment environment;
  const char* message;  // nullptr: parsed
};
// Opening the gate needs the variable ("0", "" and "1" all open it) and the value exactly
// "unstable-options", attached or separate, after -Z or --Z. "-Zq" and "-Z=unstable-options" fail
// because Z takes the whole rest of the cluster as its value. With the variable set, any other
// value is "Unrecognized option to `Z`"; without it, or with a value that is not UTF-8, any -Z
// gets the nightly-compiler refusal. Once the gate is open, the values of the gated options are
// checked in their turn.
const GateCase gate_cases[] = {
    {{"-Z", "unstable-options", "--format", "json"}, {{"UNSTABLE_OPTIONS_ALLOWED", "0"}}, nullptr},
    {{"-Zunstable-options", "--shuffle"}, {{"UNSTABLE_OPTIONS_ALLOWED", ""}}, nullptr},
    {{"--Z", "unstable-options", "--fail-fast"}, k_gate_open, nullptr},
    {{"--Z=unstable-options", "--report-time"}, k_gate_open, nullptr},
    {{"-Z", "unstable"}, k_gate_open, "Unrecognized option to `Z`"},
    {{"-Z", "unstable-options "}, k_gate_open, "Unrecognized option to `Z`"},
    {{"-Z", "UNSTABLE-OPTIONS"}, k_gate_open, "Unrecognized option to `Z`"},
    {{"-Z", ""}, {{"UNSTABLE_OPTIONS_ALLOWED", ""}}, "Unrecognized option to `Z`"},
    {{"-Zq"}, {{"UNSTABLE_OPTIONS_ALLOWED", "0"}}, "Unrecognized option to `Z`"},
    {{"-Z=unstable-options"}, k_gate_open, "Unrecognized option to `Z`"},
    {{"-Z", "unstable"}, {}, "the option `Z` is only accepted on the nightly compiler"},
    // A value that is not UTF-8 is as good as no variable.
    {{"-Z", "unstable-options"},
     {{"UNSTABLE_OPTIONS_ALLOWED", "\xff"}},
     "the option `Z` is only accepted on the nightly compiler"},
    // The gate comes before everything else the derivation checks.
    {{"-Z", "x", "--fail-fast", "--color", "purple"}, k_gate_open, "Unrecognized option to `Z`"},
    // Open, it lets the values of the gated options be checked.
    {{"-Zunstable-options", "--shuffle-seed", ""},
     k_gate_open,
     "argument for --shuffle-seed must be a number (error: cannot parse integer from empty "
     "string)"},
    {{"-Zunstable-options", "--shuffle-seed=x"},
     k_gate_open,
     "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
    {{"-Zunstable-options", "--shuffle-seed", "-1"},
     k_gate_open,
     "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
    {{"-Zunstable-options", "--shuffle-seed", "18446744073709551616"},
     k_gate_open,
     "argument for --shuffle-seed must be a number (error: number too large to fit in target "
     "type)"},
    {{"-Zunstable-options", "--shuffle-seed", "99999999999999999999x"},
     k_gate_open,
     "argument for --shuffle-seed must be a number (error: number too large to fit in target "
     "type)"},
    {{"-Zunstable-options", "--format", "xml"},
     k_gate_open,
     "argument for --format must be pretty, terse, json or junit (was xml)"},
    // The seed value is checked before the thread count and the ignored modes.
    {{"-Zunstable-options", "--shuffle-seed", "x", "--test-threads", "0"},
     k_gate_open,
     "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
    {{"-Zunstable-options", "--shuffle-seed", "x", "--include-ignored", "--ignored"},
     k_gate_open,
     "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
};

HW_TEST_EACH(opens_the_gate_only_with_the_variable_and_the_exact_value, gate_cases, c) {
  HW_CAPTURE(c.arguments);
  const Result result = parse(c.arguments, c.environment);
  if (c.message) {
    HW_CHECK_EQ(refusal(result), c.message);
  } else {
    // On success the refusal text is the failure message, so an unexpected refusal is shown.
    HW_CHECK(std::holds_alternative<Parsed>(result.outcome), refusal(result));
  }
}

// Setting the variable without -Z changes nothing: each gated argument list is refused once
// without it, and then must get the same refusal with it.
HW_TEST(the_variable_alone_does_not_open_the_gate) {
  const std::vector<std::string_view> gated[] = {
      {"--force-run-in-process"}, {"--exclude-should-panic"}, {"--fail-fast"},
      {"--report-time"},          {"--ensure-time"},          {"--shuffle"},
      {"--shuffle-seed", "1"},    {"--format", "json"},       {"--format=junit"},
  };
  for (const auto& arguments : gated) {
    HW_CAPTURE(arguments);
    const std::string shut = refusal(parse(arguments));
    // This asserts first that the list is refused at all, so the comparison below cannot pass with
    // two successes.
    HW_ASSERT_NE(shut, "(not refused)");
    HW_CHECK_EQ(refusal(parse(arguments, k_gate_open)), shut);
  }
}

// expect starts from a default RunOptions and sets only the fields the case changes, so every
// other field is checked at its default.
struct OptionsCase {
  std::vector<std::string_view> arguments;
  Environment environment;
  std::function<void(RunOptions&)> expect;  // applied to the defaults
};
// Covers the options built without refusal. Free arguments become filters in order, including "",
// "-" and everything after "--". A value-taking option takes the next argument even when it looks
// like an option. The build-system variables apply only where the derivation reads them.
const OptionsCase option_cases[] = {
    {{}, {}, [](RunOptions&) {}},
    {{"", "-", "a", "--", "--list", "-h", "--"},
     {},
     [](RunOptions& o) { o.filters = {"", "-", "a", "--list", "-h", "--"}; }},
    {{"x", "--exact", "y"},
     {},
     [](RunOptions& o) {
       // Free arguments keep their order around an option placed between them.
       o.filters = {"x", "y"};
       o.exact = true;
     }},
    {{"--skip", "a", "--skip=b", "--skip", "--list"},
     {},
     [](RunOptions& o) {
       // The skip values keep their order, and "--list" here is the third value, not an option.
       o.skip = {"a", "b", "--list"};
     }},
    {{"--list"}, {}, [](RunOptions& o) { o.list = true; }},
    {{"--include-ignored"}, {}, [](RunOptions& o) { o.ignored_mode = IgnoredMode::include; }},
    {{"--ignored"}, {}, [](RunOptions& o) { o.ignored_mode = IgnoredMode::only; }},
    {{"--bench"},
     {},
     [](RunOptions& o) {
       // run_tests stays true unless --bench is given without --test.
       o.run_benchmarks = true;
       o.run_tests = false;
     }},
    {{"--bench", "--test"}, {}, [](RunOptions& o) { o.run_benchmarks = true; }},
    {{"--test"}, {}, [](RunOptions&) {}},
    {{"--logfile", "--"}, {}, [](RunOptions& o) { o.log_file = "--"; }},
    {{"--logfile=a=b"}, {}, [](RunOptions& o) { o.log_file = "a=b"; }},
    {{"--no-capture"}, {}, [](RunOptions& o) { o.no_capture = true; }},
    {{"--nocapture", "--no-capture"}, {}, [](RunOptions& o) { o.no_capture = true; }},
    {{},
     {{"TEST_NOCAPTURE", ""}},
     [](RunOptions& o) {
       // An empty TEST_NOCAPTURE turns capture off, while "0" in the next case does not; both mark
       // build-system variables.
       o.no_capture = true;
       o.build_system_variables = true;
     }},
    {{}, {{"TEST_NOCAPTURE", "0"}}, [](RunOptions& o) { o.build_system_variables = true; }},
    {{"--test-threads", "+3"}, {}, [](RunOptions& o) { o.test_threads = 3; }},
    {{"--test-threads=18446744073709551615"},
     {},
     [](RunOptions& o) { o.test_threads = UINT64_MAX; }},
    {{"--color", "always"}, {}, [](RunOptions& o) { o.colour = ColourMode::always; }},
    {{"--color=never"}, {}, [](RunOptions& o) { o.colour = ColourMode::never; }},
    {{"--color", "auto"}, {}, [](RunOptions&) {}},
    {{"-q"}, {}, [](RunOptions& o) { o.format = ReportFormat::terse; }},
    {{"--quiet"}, {}, [](RunOptions& o) { o.format = ReportFormat::terse; }},
    {{"-q", "--format", "pretty"}, {}, [](RunOptions&) {}},
    {{"--format", "terse"}, {}, [](RunOptions& o) { o.format = ReportFormat::terse; }},
    {{"--show-output"}, {}, [](RunOptions& o) { o.show_output = true; }},
    {{"-Zunstable-options", "--format", "junit", "-q"},
     k_gate_open,
     [](RunOptions& o) { o.format = ReportFormat::junit; }},
    {{"-Zunstable-options", "--format", "json"},
     k_gate_open,
     [](RunOptions& o) { o.format = ReportFormat::json; }},
    {{"-Zunstable-options", "--force-run-in-process", "--exclude-should-panic", "--fail-fast"},
     k_gate_open,
     [](RunOptions& o) {
       // With the gate open, the gated flags simply set their fields.
       o.force_run_in_process = true;
       o.exclude_should_panic = true;
       o.fail_fast = true;
     }},
    {{"-Zunstable-options", "--shuffle"}, k_gate_open, [](RunOptions& o) { o.shuffle = true; }},
    {{"-Zunstable-options", "--shuffle-seed", "0"},
     k_gate_open,
     [](RunOptions& o) { o.shuffle_seed = 0; }},
    // A build system's filters apply when the command line has none; its fail-fast needs
    // no gate. A variable that may be one of its own is noted, for the run to look up the
    // others.
    {{},
     {{"TESTBRIDGE_TEST_ONLY", "net::ping:disk:"}},
     [](RunOptions& o) {
       // The expected filters keep "::" inside a name and drop the empty last piece.
       o.filters = {"net::ping", "disk"};
       o.build_system_variables = true;
     }},
    {{"--list", "--exact"},
     {{"TESTBRIDGE_TEST_ONLY", "net"}},
     [](RunOptions& o) {
       // Options on the command line do not displace the variable's filters; only free arguments
       // do, as the next case shows.
       o.list = true;
       o.exact = true;
       o.filters = {"net"};
       o.build_system_variables = true;
     }},
    {{"cpu"},
     {{"TESTBRIDGE_TEST_ONLY", "net"}},
     [](RunOptions& o) {
       // The free argument replaces the variable's filter instead of adding to it.
       o.filters = {"cpu"};
       o.build_system_variables = true;
     }},
    {{}, {{"TESTBRIDGE_TEST_ONLY", ":"}}, [](RunOptions& o) { o.build_system_variables = true; }},
    {{},
     {{"TESTBRIDGE_TEST_RUNNER_FAIL_FAST", "1"}},
     [](RunOptions& o) {
       // Fail-fast comes from this variable with no gate at all, while its "0" in the next case
       // leaves it off.
       o.fail_fast = true;
       o.build_system_variables = true;
     }},
    {{},
     {{"TESTBRIDGE_TEST_RUNNER_FAIL_FAST", "0"}},
     [](RunOptions& o) { o.build_system_variables = true; }},
    {{}, {{"XML_OUTPUT_FILE", "/x"}}, [](RunOptions& o) { o.build_system_variables = true; }},
    {{}, {{"XML_OUTPUT", "/x"}, {"TE", ""}, {"HOME", "/TEST"}}, [](RunOptions&) {}},
    // A clustered flag, then a short option that takes the rest as its value.
    {{"-qZunstable-options", "--shuffle"},
     k_gate_open,
     [](RunOptions& o) {
       // -q is taken as a flag, then Z takes the rest of the cluster, "unstable-options", as its
       // value.
       o.format = ReportFormat::terse;
       o.shuffle = true;
     }},
};

HW_TEST_EACH(builds_the_options, option_cases, c) {
  HW_CAPTURE(c.arguments);
  const Result result = parse(c.arguments, c.environment);
  const auto* parsed = std::get_if<Parsed>(&result.outcome);
  // A fatal stop or a refusal fails here, with both texts shown.
  HW_ASSERT_NE(parsed, nullptr, refusal(result), result.fatal);
  RunOptions expected;
  c.expect(expected);
  HW_CHECK_EQ(parsed->options, expected);
}

struct ShuffleCase {
  std::vector<std::string_view> arguments;
  Environment environment;
  bool shuffle;
  std::optional<std::uint64_t> seed;
};
// Without -Z, neither TEST_SHUFFLE nor a malformed TEST_SHUFFLE_SEED is read, so there is no fatal
// stop. With the gate open, "0" is the only TEST_SHUFFLE value here that leaves shuffling off; "",
// "00" and "no" turn it on.
const ShuffleCase shuffle_cases[] = {
    {{}, {{"TEST_SHUFFLE", "1"}, {"TEST_SHUFFLE_SEED", "abc"}}, false, std::nullopt},
    {{"-Zunstable-options"},
     {{"UNSTABLE_OPTIONS_ALLOWED", ""}, {"TEST_SHUFFLE", "1"}, {"TEST_SHUFFLE_SEED", "9"}},
     true,
     9},
    {{"-Zunstable-options"}, {{"UNSTABLE_OPTIONS_ALLOWED", ""}, {"TEST_SHUFFLE", "0"}}, false, {}},
    {{"-Zunstable-options"}, {{"UNSTABLE_OPTIONS_ALLOWED", ""}, {"TEST_SHUFFLE", ""}}, true, {}},
    {{"-Zunstable-options"}, {{"UNSTABLE_OPTIONS_ALLOWED", ""}, {"TEST_SHUFFLE", "00"}}, true, {}},
    {{"-Zunstable-options"}, {{"UNSTABLE_OPTIONS_ALLOWED", ""}, {"TEST_SHUFFLE", "no"}}, true, {}},
    // The option makes the variable irrelevant, malformed or not.
    {{"-Zunstable-options", "--shuffle-seed", "7"},
     {{"UNSTABLE_OPTIONS_ALLOWED", ""}, {"TEST_SHUFFLE_SEED", "abc"}},
     false,
     7},
};

HW_TEST_EACH(reads_the_shuffle_variables_only_behind_the_gate, shuffle_cases, c) {
  const Result result = parse(c.arguments, c.environment);
  const auto* parsed = std::get_if<Parsed>(&result.outcome);
  // A fatal stop leaves no Parsed outcome, so this assertion catches it too.
  HW_ASSERT_NE(parsed, nullptr, refusal(result), result.fatal);
  HW_CHECK_EQ(parsed->options.shuffle, c.shuffle);
  // Both fields are compared, so the last case checks a seed that is set while shuffling stays
  // off.
  HW_CHECK_EQ(parsed->options.shuffle_seed, c.seed);
}

HW_TEST(builds_timing_from_the_three_variables) {
  const Environment environment{
      {"UNSTABLE_OPTIONS_ALLOWED", ""}, {"TEST_TIME_UNIT", "+5,007"}, {"TEST_TIME_DOCTEST", "1,1"}};
  const Result result = parse({"-Zunstable-options", "--ensure-time"}, environment);
  const auto* parsed = std::get_if<Parsed>(&result.outcome);
  HW_ASSERT_NE(parsed, nullptr, refusal(result), result.fatal);
  HW_ASSERT(parsed->options.timing);
  // TEST_TIME_UNIT "+5,007" is expected as 5 and 7, so a leading plus and leading zeros are
  // accepted. The unset TEST_TIME_INTEGRATION keeps 500 and 1000, and "1,1" shows that equal
  // limits are allowed.
  HW_CHECK_EQ(*parsed->options.timing, (TimingOptions{true, {5, 7}, {500, 1000}, {1, 1}}));

  const Result report = parse({"-Zunstable-options", "--report-time"}, k_gate_open);
  const auto* reported = std::get_if<Parsed>(&report.outcome);
  HW_ASSERT_NE(reported, nullptr);
  // --report-time alone leaves the first member false and every category at its default limits.
  HW_CHECK_EQ(*reported->options.timing,
              (TimingOptions{false, {50, 100}, {500, 1000}, {500, 1000}}));
}

// TEST_TIME_UNIT set to "100" holds one number where the message asks for two.
constexpr const char* k_unit_message =
    "Duration variable TEST_TIME_UNIT expected to have 2 numbers separated by comma, but got 100";

struct VariableCase {
  std::vector<std::string_view> arguments;
  Environment environment;
  const char* fatal;    // nullptr: no fatal stop
  const char* refusal;  // with no fatal stop, the expected refusal (nullptr: parsed)
};
// Pins where each environment read falls among the checks. The gate and the gated flags refuse
// before any variable is read. A malformed time variable stops the parse before later time
// variables and before the seed and colour checks. The seed variable is read before the ignored
// modes are checked. Help returns before any variable is read.
const VariableCase variable_cases[] = {
    // The time variables are read before the seed value and the colour are checked.
    {{"-Zunstable-options", "--report-time", "--shuffle-seed", "x", "--color", "purple"},
     {{"UNSTABLE_OPTIONS_ALLOWED", ""}, {"TEST_TIME_UNIT", "100"}},
     k_unit_message,
     nullptr},
    // The gate and the gated flags refuse before the variables are read.
    {{"--fail-fast", "--report-time"},
     {{"TEST_TIME_UNIT", "100"}},
     nullptr,
     "The \"fail-fast\" flag is only accepted on the nightly compiler with -Z unstable-options"},
    {{"--report-time"},
     {{"UNSTABLE_OPTIONS_ALLOWED", ""}, {"TEST_TIME_UNIT", "100"}},
     nullptr,
     "The \"report-time\" flag is only accepted on the nightly compiler with -Z "
     "unstable-options"},
    {{"-Zunstable-options", "--report-time"},
     {{"TEST_TIME_UNIT", "100"}},
     nullptr,
     "the option `Z` is only accepted on the nightly compiler"},
    {{"-Zother", "--report-time"},
     {{"UNSTABLE_OPTIONS_ALLOWED", ""}, {"TEST_TIME_UNIT", "100"}},
     nullptr,
     "Unrecognized option to `Z`"},
    // Harmless without a timing flag.
    {{}, {{"TEST_TIME_UNIT", "100"}}, nullptr, nullptr},
    // One malformed variable stops before the later ones are read.
    {{"-Zunstable-options", "--report-time"},
     {{"UNSTABLE_OPTIONS_ALLOWED", ""}, {"TEST_TIME_UNIT", "100"}, {"TEST_TIME_INTEGRATION", "9"}},
     k_unit_message,
     nullptr},
    {{"-Zunstable-options", "--report-time"},
     {{"UNSTABLE_OPTIONS_ALLOWED", ""}, {"TEST_TIME_INTEGRATION", "2,1"}},
     "Test execution warn time should be less or equal to the critical time",
     nullptr},
    // The seed variable is read after "--shuffle" is checked and before the ignored modes.
    {{"-Zunstable-options", "--ignored", "--include-ignored"},
     {{"UNSTABLE_OPTIONS_ALLOWED", ""}, {"TEST_SHUFFLE_SEED", "abc"}},
     "TEST_SHUFFLE_SEED is `abc`, should be a number.",
     nullptr},
    // Help reads no variable and wins over every derivation error.
    {{"-h", "--test-threads", "0", "-Zunstable-options", "--report-time"},
     {{"UNSTABLE_OPTIONS_ALLOWED", ""}, {"TEST_TIME_UNIT", "100"}},
     nullptr,
     nullptr},
};

// A fatal case compares only the message. The others also require no fatal stop, and a case with
// neither expectation must simply not be refused.
HW_TEST_EACH(stops_on_malformed_variables_in_the_order_of_the_checks, variable_cases, c) {
  HW_CAPTURE(c.arguments);
  const Result result = parse(c.arguments, c.environment);
  if (c.fatal) {
    HW_CHECK_EQ(result.fatal, c.fatal);
  } else if (c.refusal) {
    HW_CHECK_EQ(result.fatal, "");
    HW_CHECK_EQ(refusal(result), c.refusal);
  } else {
    HW_CHECK_EQ(result.fatal, "");
    HW_CHECK(!std::holds_alternative<Refused>(result.outcome), refusal(result));
  }
}

HW_TEST(shows_help_for_every_form_of_the_option) {
  for (const auto form : {"-h", "--help", "--h", "-qh"}) {
    HW_CAPTURE(form);
    // --color=purple would be refused in the derivation, but help is returned before it in every
    // form, including "--h" and a cluster ending in h.
    const Result result = parse({form, "--color=purple"});
    HW_CHECK(std::holds_alternative<HelpShown>(result.outcome));
    // The usage begins with "./suite", the program name that parse puts in front.
    HW_CHECK(result.usage.starts_with("Usage: ./suite [OPTIONS] [FILTERS...]\n\nOptions:\n"));
  }
}

HW_TEST(names_the_program_as_passed_or_dots) {
  const std::string_view arguments[] = {"/usr/lib/x/suite", "-h"};
  // The usage names the program exactly as the first argument gives it.
  const ParseOutcome help = parse_command_line(arguments, Environment{});
  HW_CHECK(std::get<HelpShown>(help).usage.starts_with("Usage: /usr/lib/x/suite [OPTIONS]"));

  // An empty span has no program name and gives the default options.
  const ParseOutcome outcome = parse_command_line({}, Environment{});
  HW_CHECK_EQ(std::get<Parsed>(outcome).options, RunOptions{});
}

// Only a Parsed outcome carries the warning, so the same --logfile followed by a refused value
// gives none.
HW_TEST(warns_about_the_log_file_only_when_parsed) {
  const Result listed = parse({"--logfile", "out.txt", "--list"});
  HW_CHECK_EQ(listed.warnings, "warning: `--logfile` is deprecated");
  const Result refused_result = parse({"--logfile", "out.txt", "--color", "purple"});
  HW_CHECK_EQ(refused_result.warnings, "");
}

}  // namespace
}  // namespace hwsuite
