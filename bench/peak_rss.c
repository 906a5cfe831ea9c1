// Runs a program and prints its peak resident memory in KiB, from wait4's resource usage.
//
// A child's peak counts the memory of whatever process image it replaced, so the program is
// started from this small image rather than from the harness script: the figure printed is
// the program's own, or this image's when that is larger.
//
// Usage: peak_rss PROGRAM [ARGUMENT...]. The program inherits the environment and the
// standard streams. Prints "KIB STATUS\n" on standard error.
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: peak_rss PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) {
    perror("fork");
    return 2;
  }
  if (child == 0) {
    execve(argv[1], argv + 1, environ);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) {
    perror("wait4");
    return 2;
  }
  fprintf(stderr, "%ld %d\n", usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
