// A test executable whose tests write through every route to standard output and standard
// error, then end in every way a test can: its capture must hold what each wrote, whole and in
// the order written, whatever buffers the worker keeps.

#include <fcntl.h>
#include <hwsuite/hwsuite.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

void write_descriptor(int descriptor, const char* text) {
  static_cast<void>(::write(descriptor, text, std::char_traits<char>::length(text)));
}

// Pieces through C stdio, the C++ streams and the descriptors, ending without a line feed.
void write_through_every_route() {
  std::printf("1 printf\n");
  std::fputs("2 stderr\n", stderr);
  write_descriptor(1, "3 fd 1\n");
  std::cout << "4 cout\n";
  std::cerr << "5 cerr\n";
  write_descriptor(2, "6 fd 2\n");
  std::clog << "7 clog\n";
  std::printf("8 partial");
}

}  // namespace

// Each ends its process, or its test, its own way after the same writes.
HW_TEST(ends_by_failing) {
  write_through_every_route();
  HW_FAIL("failed");
}
HW_TEST(ends_by_abort) {
  write_through_every_route();
  std::abort();
}
HW_TEST(ends_by_exit) {
  write_through_every_route();
  std::exit(3);
}
HW_TEST(ends_by_quick_exit) {
  write_through_every_route();
  std::quick_exit(3);
}
HW_TEST(ends_by_underscore_exit) {
  write_through_every_route();
  ::_exit(3);
}
HW_TEST(ends_by_underscore_capital_exit) {
  write_through_every_route();
  std::_Exit(3);
}
HW_TEST(ends_by_a_signal) {
  write_through_every_route();
  ::raise(SIGUSR1);
}

// What a forked child prints is its own, and the parent's earlier output is not written twice.
HW_TEST(forks_a_child_that_prints) {
  std::printf("parent before, ");
  const pid_t child = ::fork();
  if (child == 0) {
    std::printf("child, ");
    std::fputs("child's stderr, ", stderr);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  std::printf("parent after");
  HW_FAIL("shown");
}

// Standard error keeps its descriptor: a test may point descriptor 2 elsewhere for a while.
HW_TEST(redirects_standard_error) {
  HW_ASSERT_EQ(::fileno(stderr), 2);
  std::printf("before, ");
  const int saved = ::dup(::fileno(stderr));
  int ends[2];
  HW_ASSERT_EQ(::pipe(ends), 0);
  ::dup2(ends[1], 2);
  std::fputs("into the pipe", stderr);
  std::cerr << " and from cerr";
  ::dup2(saved, 2);
  ::close(saved);
  ::close(ends[1]);
  char read_back[64] = {};
  const ssize_t got = ::read(ends[0], read_back, sizeof read_back - 1);
  ::close(ends[0]);
  HW_ASSERT_EQ(std::string(read_back, got > 0 ? static_cast<std::size_t>(got) : 0),
               std::string("into the pipe and from cerr"));
  std::printf("after");
  HW_FAIL("shown");
}

// More than a buffer's worth, in small pieces, before a crash.
HW_TEST(prints_much_then_aborts) {
  for (int line = 0; line < 200; ++line) {
    std::printf("%03d %s\n", line, std::string(995, 'x').c_str());
  }
  std::printf("end");
  std::abort();
}

// Stopped at its time limit, a partial line in its buffer.
HW_TEST_IGNORED(hangs_after_a_partial_line) {
  std::printf("before the hang, no line feed");
  for (;;) {
    ::pause();
  }
}

// One test points its descriptors elsewhere and leaves them so; the next is captured still.
HW_TEST(z1_leaves_its_descriptors_elsewhere) {
  const int null_device = ::open("/dev/null", O_WRONLY);
  HW_ASSERT(null_device >= 0);
  ::dup2(null_device, 1);
  ::dup2(null_device, 2);
  ::close(null_device);
  std::printf("into the null device");
}
HW_TEST(z2_prints_after_descriptors_were_moved) {
  std::printf("captured, ");
  std::fputs("and its error too", stderr);
  HW_FAIL("shown");
}

// One test closes standard error; the next writes to it as usual.
HW_TEST(z3_closes_standard_error) { std::fclose(stderr); }
HW_TEST(z4_writes_to_standard_error_after_it_was_closed) {
  std::fputs("to a new stream", stderr);
  std::cerr << ", and cerr";
  HW_FAIL("shown");
}

// What a test wrote stays in the capture after it, and the file is emptied only once it holds
// much: each later test's capture holds its own output alone, also when the test empties the
// file itself.
HW_TEST(y1_prints_much_and_passes) {
  for (int line = 0; line < 2048; ++line) {
    std::printf("%04d %s\n", line, std::string(1018, 'y').c_str());
  }
}
HW_TEST(y2_prints_after_much_was_printed) {
  std::printf("its own only");
  HW_FAIL("shown");
}
HW_TEST(y3_prints_and_passes) { std::printf("not shown"); }
HW_TEST(y4_empties_its_output_then_prints) {
  std::printf("dropped");
  std::fflush(stdout);
  HW_ASSERT(::ftruncate(1, 0) == 0);
  std::printf("kept");
  HW_FAIL("shown");
}
