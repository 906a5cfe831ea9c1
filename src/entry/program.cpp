// The harness as a program: start-up, the declared test cases, the fatal-error report.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "base/environment.h"
#include "base/fatal_error.h"
#include "base/io_error.h"
#include "base/utf8.h"
#include "entry/harness.h"
#include "entry/platform.h"
#include "hwsuite/hwsuite.h"
#include "runner/registry.h"
#include "terminal/standard_output.h"

namespace hwsuite {
namespace {

// Opens the null device in place of any closed standard stream, so that writes to a closed
// standard output vanish without an error. A stream left closed would let the next file
// opened (the log file) take its descriptor and receive the report, so when the null device
// cannot be opened the program stops before anything else happens.
void reopen_closed_standard_streams() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    // The descriptors below this one are open by now, and open() takes the lowest free one,
    // so the null device lands on this descriptor or nowhere.
    if (open("/dev/null", O_RDWR) < 0) {
      const int code = errno;
      throw FatalError("cannot open /dev/null in place of closed standard stream " +
                       std::to_string(descriptor) + ": " +
                       display_io_error(IoError::from_errno(code)));
    }
  }
}

// Every argument, the program name included, as text; an argument that is not valid UTF-8
// is a fatal stop before any option is looked at.
std::vector<std::string_view> convert_arguments(int argc, char** argv) {
  std::vector<std::string_view> arguments;
  arguments.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (!is_valid_utf8(argument)) {
      throw FatalError("argument " + std::to_string(i) + " is not valid UTF-8: \"" +
                       escape_invalid_utf8(argument) + "\"");
    }
    arguments.push_back(argument);
  }
  return arguments;
}

void report_fatal(std::string_view message) {
  static_cast<void>(standard_output().flush());
  std::string line = "fatal error: ";
  line += message;
  line += '\n';
  write_to_stderr(line);
}

}  // namespace

int run_registered_tests(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  int status = k_exit_failure;
  try {
    reopen_closed_standard_streams();
    const std::vector<std::string_view> arguments = convert_arguments(argc, argv);
    const Environment environment = Environment::capture();
    const Platform platform = system_platform(environment);
    const TestRegistry registry = registered_tests();
    status = run_harness(arguments, registry, platform);
  } catch (const FatalError& error) {
    report_fatal(error.message());
    return k_exit_failure;
  } catch (const std::exception& error) {
    report_fatal(error.what());
    return k_exit_failure;
  }
  static_cast<void>(standard_output().flush());
  return status;
}

}  // namespace hwsuite
