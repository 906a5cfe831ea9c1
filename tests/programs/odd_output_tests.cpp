// A test executable whose tests print what reports must escape, and more than they keep.

#include <hwsuite/hwsuite.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

HW_TEST(prints_hostile_bytes) {
  std::printf("quote \" backslash \\ tab \t cr \r ctrl \x01 esc \x1b[31m del \x7f");
  std::printf(" bad \xff\xfe\xc3 utf8 \xc3\xa9 cdata ]]> markup <&> apostrophe '\n");
  static_cast<void>(::write(2, "nul \0 byte\n", 11));
  HW_FAIL("failed with \"quotes\", <markup> & \x02 control");
}

HW_TEST(prints_a_lot) {
  const std::string line(1023, 'x');
  for (int i = 0; i < 2048; ++i) {
    std::printf("%s\n", line.c_str());
  }
  HW_FAIL("printed two megabytes");
}

HW_TEST(passes_quietly) {}

// A test that forks and lets the child return as if it were the test: the harness reports
// the test once, from its own worker.
HW_TEST(forks_and_returns_in_both) {
  const pid_t child = ::fork();
  HW_ASSERT(child >= 0);
  if (child > 0) {
    int status = 0;
    ::waitpid(child, &status, 0);
  }
}
