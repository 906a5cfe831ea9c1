/*
 * Tests run_harness through FakePlatform, which scripts the clocks, processor count, terminal
 * check and home-directory lookup, and captures standard output and standard error in strings.
 * Each test sets the fake's environment, calls run() with an argument list that gets the program
 * name "suite" prepended and an empty registry, then checks the exit status, the captured bytes
 * and how often the counted platform calls were made. fatal() runs the same way but returns a
 * FatalError's message instead.
 */
#include "entry/harness.h"

#include <hwsuite/hwsuite.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "cli/command_line.h"

namespace hwsuite {
namespace {

HW_SUITE(entry::harness);

// A platform whose clocks, processor count and terminal test are scripted, and whose standard
// output and standard error are captured.
struct FakePlatform {
  Environment environment{};
  std::string stdout_bytes;
  std::string stderr_bytes;
  // Each reading is handed out once, except the last, which repeats; the default pair gives an
  // elapsed time of zero.
  std::vector<std::uint64_t> monotonic_readings{1'000, 1'000};
  std::optional<std::uint64_t> wall_clock = 1'700'000'000'123'456'789u;
  int processor_count_calls = 0;
  int home_directory_calls = 0;
  // Appends every write to stdout_bytes and reports all bytes as written, so output never fails
  // here.
  StandardOutput out{[this](std::string_view bytes) {
    stdout_bytes += bytes;
    return RawWriteResult{bytes.size(), 0};
  }};

  Platform platform() {
    Platform p;
    p.environment = &environment;
    p.out = &out;
    p.write_error = [this](std::string_view text) { stderr_bytes += text; };
    p.stdout_is_terminal = [] { return false; };
    // Pops the front reading while more than one is left, so a run sees the scripted readings in
    // order and then the last one forever.
    p.monotonic_nanoseconds = [this] {
      const std::uint64_t reading = monotonic_readings.front();
      if (monotonic_readings.size() > 1) {
        monotonic_readings.erase(monotonic_readings.begin());
      }
      return reading;
    };
    p.wall_clock_nanoseconds = [this] { return wall_clock; };
    p.processor_count = [this] {
      ++processor_count_calls;
      return std::optional<std::uint64_t>(4);
    };
    p.home_directory = [this] {
      ++home_directory_calls;
      return std::optional<std::string>();
    };
    return p;
  }

  int run(std::vector<std::string_view> arguments) {
    arguments.insert(arguments.begin(), "suite");
    const Platform p = platform();
    // The empty registry means every run reports "running 0 tests".
    const int status = run_harness(arguments, {}, p);
    // Flushes so that buffered output reaches stdout_bytes before the test inspects it; a flush
    // failure is ignored.
    static_cast<void>(out.flush());
    return status;
  }

  std::string fatal(std::vector<std::string_view> arguments) {
    try {
      run(std::move(arguments));
    } catch (const FatalError& error) {
      return error.message();
    }
    return "(no fatal stop)";
  }
};

HW_TEST(prints_the_elapsed_time_of_the_run) {
  FakePlatform fake;
  // The second reading is 2'500'000'000 ns after the first, which the summary shows as "finished
  // in 2.50s".
  fake.monotonic_readings = {10, 10 + 2'500'000'000u};
  HW_CHECK_EQ(fake.run({}), 0);
  HW_CHECK_EQ(fake.stdout_bytes,
              "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 0 "
              "filtered out; finished in 2.50s\n\n");
  HW_CHECK_EQ(fake.stderr_bytes, "");
}

HW_TEST(counts_a_monotonic_clock_going_back_as_zero) {
  FakePlatform fake;
  // The clock goes from 5'000'000'000 back to 1; the JSON report must show an exec_time of 0
  // rather than a wrapped value.
  fake.monotonic_readings = {5'000'000'000u, 1};
  HW_CHECK_EQ(fake.run({"-Zunstable-options", "--format=json"}), 101);  // the gate is shut
  fake.environment = Environment{{"UNSTABLE_OPTIONS_ALLOWED", ""}};
  // The refused first run wrote to stderr, so it is cleared before the second run.
  fake.stderr_bytes.clear();
  HW_CHECK_EQ(fake.run({"-Zunstable-options", "--format=json"}), 0);
  HW_CHECK(fake.stdout_bytes.ends_with("\"exec_time\": 0 }\n"), fake.stdout_bytes);
}

HW_TEST(draws_the_shuffle_seed_from_the_wall_clock) {
  FakePlatform fake;
  fake.environment = Environment{{"UNSTABLE_OPTIONS_ALLOWED", ""}};
  // The fake wall-clock value appears unchanged as the shuffle seed.
  HW_CHECK_EQ(fake.run({"-Zunstable-options", "--shuffle"}), 0);
  HW_CHECK(fake.stdout_bytes.starts_with("\nrunning 0 tests (shuffle seed: 1700000000123456789)\n"),
           fake.stdout_bytes);
}

HW_TEST(stops_when_the_wall_clock_is_before_the_epoch) {
  FakePlatform fake;
  fake.environment = Environment{{"UNSTABLE_OPTIONS_ALLOWED", ""}};
  // Without a wall-clock reading, a shuffle with no seed is a fatal stop that prints nothing to
  // standard output.
  fake.wall_clock = std::nullopt;
  HW_CHECK(
      fake.fatal({"-Zunstable-options", "--shuffle"}).starts_with("Failed to get system time"));
  HW_CHECK_EQ(fake.stdout_bytes, "");
  // A given seed needs no clock.
  HW_CHECK_EQ(fake.run({"-Zunstable-options", "--shuffle", "--shuffle-seed", "3"}), 0);
}

HW_TEST(counts_no_processors_since_no_report_depends_on_them) {
  FakePlatform fake;
  HW_CHECK_EQ(fake.run({"--list"}), 0);
  HW_CHECK_EQ(fake.run({"--test-threads", "2"}), 0);
  HW_CHECK_EQ(fake.run({}), 0);
  fake.environment = Environment{{"TEST_THREADS", "3"}};
  HW_CHECK_EQ(fake.run({}), 0);
  // No run, whether it lists, gives a thread count, uses the default or reads TEST_THREADS, asks
  // for the processor count.
  HW_CHECK_EQ(fake.processor_count_calls, 0);
}

// With HOME absent and no TERMINFO_DIRS, the search asks for the home directory.
struct TerminalLookup {
  std::vector<std::string_view> arguments;
  int lookups;
};
// Only colour forced on for the human-readable report, plain or quiet, makes the search run;
// listing, JSON, JUnit, help, "never", and "auto" without a terminal do not.
const TerminalLookup terminal_lookups[] = {
    {{}, 0},  // standard output is no terminal here, so auto does not colour
    {{"--color", "never"}, 0},
    {{"--list", "--color", "always"}, 0},
    {{"-Zunstable-options", "--format", "json", "--color", "always"}, 0},
    {{"-Zunstable-options", "--format", "junit", "--color", "always"}, 0},
    {{"--help"}, 0},
    {{"--color", "always"}, 1},
    {{"-q", "--color", "always"}, 1},
};

HW_TEST_EACH(looks_for_the_terminal_description_only_to_colour_a_word, terminal_lookups, c) {
  HW_CAPTURE(c.arguments);
  FakePlatform fake;
  // TERM names a description that does not exist, so the search goes on to the home directory,
  // which the fake reports as absent.
  fake.environment =
      Environment{{"TERM", "hwsuite-no-such-terminal"}, {"UNSTABLE_OPTIONS_ALLOWED", "1"}};
  HW_CHECK_EQ(fake.run(c.arguments), 0);
  HW_CHECK_EQ(fake.home_directory_calls, c.lookups);
}

HW_TEST(stops_on_a_malformed_thread_count_before_the_log_file_or_any_output) {
  char directory[] = "/tmp/hwsuite-harness-XXXXXX";
  HW_ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string log = std::string(directory) + "/log.txt";
  FakePlatform fake;
  // A thread count of 0 is malformed; the fatal stop must come before the log file is created or
  // anything is printed.
  fake.environment = Environment{{"TEST_THREADS", "0"}};
  // The message is worded, and tested, where the variable is read.
  const std::string message = fake.fatal({"--logfile", log});
  HW_CHECK_NE(message.find("TEST_THREADS"), std::string::npos, message);
  HW_CHECK_EQ(fake.stdout_bytes, "");
  struct stat status {};
  HW_CHECK_NE(stat(log.c_str(), &status), 0);
  // A listing never reads the variable.
  HW_CHECK_EQ(fake.run({"--list", "--logfile", log}), 0);
  HW_CHECK_EQ(stat(log.c_str(), &status), 0);
  HW_CHECK_EQ(status.st_size, 0);
  unlink(log.c_str());
  rmdir(directory);
}

HW_TEST(reports_an_io_error_after_the_warning) {
  FakePlatform fake;
  // The log file's directory does not exist, so the deprecation warning is followed directly by
  // the io error line and the status is 101.
  HW_CHECK_EQ(fake.run({"--logfile", "/nonexistent-directory/log.txt"}), 101);
  HW_CHECK_EQ(fake.stdout_bytes, "");
  HW_CHECK_EQ(fake.stderr_bytes,
              "warning: `--logfile` is deprecatederror: io error when listing tests: Os { code: 2, "
              "kind: NotFound, message: \"No such file or directory\" }\n");
}

HW_TEST(refuses_with_one_error_line) {
  // The wording is the parser's (tested beside it); the harness frames it as one line.
  // No log-file warning comes before it.
  const std::string_view arguments[] = {"suite", "--color", "purple", "--logfile",
                                        "/nonexistent-directory/log.txt"};
  // Parses the same arguments directly to get the refusal text the harness must print.
  const ParseOutcome outcome = parse_command_line(arguments, Environment{});
  const auto* refused = std::get_if<Refused>(&outcome);
  HW_ASSERT_NE(refused, nullptr);
  FakePlatform fake;
  HW_CHECK_EQ(fake.run({"--color", "purple", "--logfile", "/nonexistent-directory/log.txt"}), 101);
  HW_CHECK_EQ(fake.stdout_bytes, "");
  HW_CHECK_EQ(fake.stderr_bytes, "error: " + refused->message + "\n");
}

}  // namespace
}  // namespace hwsuite
