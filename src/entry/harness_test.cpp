#include "entry/harness.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "cli/command_line.h"

namespace hwsuite {
namespace {

// A platform whose clocks, processor count and terminal test are scripted, and whose standard
// output and standard error are captured.
struct FakePlatform {
  Environment environment{};
  std::string stdout_bytes;
  std::string stderr_bytes;
  std::vector<std::uint64_t> monotonic_readings{1'000, 1'000};
  std::optional<std::uint64_t> wall_clock = 1'700'000'000'123'456'789u;
  int processor_count_calls = 0;
  int home_directory_calls = 0;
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
    const int status = run_harness(arguments, {}, p);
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

TEST(RunHarness, PrintsTheElapsedTimeOfTheRun) {
  FakePlatform fake;
  fake.monotonic_readings = {10, 10 + 2'500'000'000u};
  EXPECT_EQ(fake.run({}), 0);
  EXPECT_EQ(fake.stdout_bytes,
            "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 0 "
            "filtered out; finished in 2.50s\n\n");
  EXPECT_EQ(fake.stderr_bytes, "");
}

TEST(RunHarness, CountsAMonotonicClockGoingBackAsZero) {
  FakePlatform fake;
  fake.monotonic_readings = {5'000'000'000u, 1};
  EXPECT_EQ(fake.run({"-Zunstable-options", "--format=json"}), 101);  // the gate is shut
  fake.environment = Environment{{"UNSTABLE_OPTIONS_ALLOWED", ""}};
  fake.stderr_bytes.clear();
  EXPECT_EQ(fake.run({"-Zunstable-options", "--format=json"}), 0);
  EXPECT_TRUE(fake.stdout_bytes.ends_with("\"exec_time\": 0 }\n")) << fake.stdout_bytes;
}

TEST(RunHarness, DrawsTheShuffleSeedFromTheWallClock) {
  FakePlatform fake;
  fake.environment = Environment{{"UNSTABLE_OPTIONS_ALLOWED", ""}};
  EXPECT_EQ(fake.run({"-Zunstable-options", "--shuffle"}), 0);
  EXPECT_TRUE(
      fake.stdout_bytes.starts_with("\nrunning 0 tests (shuffle seed: 1700000000123456789)\n"))
      << fake.stdout_bytes;
}

TEST(RunHarness, StopsWhenTheWallClockIsBeforeTheEpoch) {
  FakePlatform fake;
  fake.environment = Environment{{"UNSTABLE_OPTIONS_ALLOWED", ""}};
  fake.wall_clock = std::nullopt;
  EXPECT_TRUE(
      fake.fatal({"-Zunstable-options", "--shuffle"}).starts_with("Failed to get system time"));
  EXPECT_EQ(fake.stdout_bytes, "");
  // A given seed needs no clock.
  EXPECT_EQ(fake.run({"-Zunstable-options", "--shuffle", "--shuffle-seed", "3"}), 0);
}

TEST(RunHarness, CountsNoProcessorsSinceNoReportDependsOnThem) {
  FakePlatform fake;
  EXPECT_EQ(fake.run({"--list"}), 0);
  EXPECT_EQ(fake.run({"--test-threads", "2"}), 0);
  EXPECT_EQ(fake.run({}), 0);
  fake.environment = Environment{{"TEST_THREADS", "3"}};
  EXPECT_EQ(fake.run({}), 0);
  EXPECT_EQ(fake.processor_count_calls, 0);
}

TEST(RunHarness, LooksForTheTerminalDescriptionOnlyToColourAWord) {
  // With HOME absent and no TERMINFO_DIRS, the search asks for the home directory.
  const struct {
    std::vector<std::string_view> arguments;
    int lookups;
  } cases[] = {
      {{}, 0},  // standard output is no terminal here, so auto does not colour
      {{"--color", "never"}, 0},
      {{"--list", "--color", "always"}, 0},
      {{"-Zunstable-options", "--format", "json", "--color", "always"}, 0},
      {{"-Zunstable-options", "--format", "junit", "--color", "always"}, 0},
      {{"--help"}, 0},
      {{"--color", "always"}, 1},
      {{"-q", "--color", "always"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.arguments.size() << " arguments, first "
                                    << (c.arguments.empty() ? "" : c.arguments[0]));
    FakePlatform fake;
    fake.environment =
        Environment{{"TERM", "hwsuite-no-such-terminal"}, {"UNSTABLE_OPTIONS_ALLOWED", "1"}};
    EXPECT_EQ(fake.run(c.arguments), 0);
    EXPECT_EQ(fake.home_directory_calls, c.lookups);
  }
}

TEST(RunHarness, StopsOnAMalformedThreadCountBeforeTheLogFileOrAnyOutput) {
  char directory[] = "/tmp/hwsuite-harness-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string log = std::string(directory) + "/log.txt";
  FakePlatform fake;
  fake.environment = Environment{{"TEST_THREADS", "0"}};
  // The message is worded, and tested, where the variable is read.
  const std::string message = fake.fatal({"--logfile", log});
  EXPECT_NE(message.find("TEST_THREADS"), std::string::npos) << message;
  EXPECT_EQ(fake.stdout_bytes, "");
  struct stat status {};
  EXPECT_NE(stat(log.c_str(), &status), 0);
  // A listing never reads the variable.
  EXPECT_EQ(fake.run({"--list", "--logfile", log}), 0);
  EXPECT_EQ(stat(log.c_str(), &status), 0);
  EXPECT_EQ(status.st_size, 0);
  unlink(log.c_str());
  rmdir(directory);
}

TEST(RunHarness, ReportsAnIoErrorAfterTheWarning) {
  FakePlatform fake;
  EXPECT_EQ(fake.run({"--logfile", "/nonexistent-directory/log.txt"}), 101);
  EXPECT_EQ(fake.stdout_bytes, "");
  EXPECT_EQ(fake.stderr_bytes,
            "warning: `--logfile` is deprecatederror: io error when listing tests: Os { code: 2, "
            "kind: NotFound, message: \"No such file or directory\" }\n");
}

TEST(RunHarness, RefusesWithOneErrorLine) {
  // The wording is the parser's (tested beside it); the harness frames it as one line.
  // No log-file warning comes before it.
  const std::string_view arguments[] = {"suite", "--color", "purple", "--logfile",
                                        "/nonexistent-directory/log.txt"};
  const ParseOutcome outcome = parse_command_line(arguments, Environment{});
  const auto* refused = std::get_if<Refused>(&outcome);
  ASSERT_NE(refused, nullptr);
  FakePlatform fake;
  EXPECT_EQ(fake.run({"--color", "purple", "--logfile", "/nonexistent-directory/log.txt"}), 101);
  EXPECT_EQ(fake.stdout_bytes, "");
  EXPECT_EQ(fake.stderr_bytes, "error: " + refused->message + "\n");
}

}  // namespace
}  // namespace hwsuite
