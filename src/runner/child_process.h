#pragma once
// Starting a process forked from this one and reading what it writes, apart from what the
// child is for: a worker is wired to the harness after the fork, a death test's child runs one
// statement.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace hwsuite {

// Forks, after flushing the C and C++ standard streams so that the child holds none of this
// process's buffered output. The child dies with the thread that forked it (SIGKILL), or ends
// at once when that thread is gone already, and closes `close_in_child`. Returns 0 in the
// child, its process id in the parent, -1 when the system refuses (errno says why).
pid_t fork_child(std::span<const int> close_in_child);

// Waits for `pid` to end and reaps it; its wait status.
int wait_for_child(pid_t pid);

// Waits until `pid` has ended, leaving it to be reaped, so that its process id (and the
// process group of that number) cannot be reused meanwhile.
void wait_until_ended(pid_t pid);

// A descriptor that becomes readable when `pid` ends (close-on-exec); -1 when the system has
// none.
int open_process_descriptor(pid_t pid);

// Reads from `descriptor` (non-blocking afterwards) what a child writes into `bytes`, keeping
// at most `limit` bytes and counting the rest in `dropped`, until the end of the pipe, the end
// of the child (`ended`, a process descriptor, or -1) or `deadline` (monotonic nanoseconds, none
// when empty). False when the deadline came first.
bool read_child_output(int descriptor, int ended, std::string& bytes, std::size_t limit,
                       std::uint64_t& dropped, std::optional<std::uint64_t> deadline);

// How a process that ended with wait status `status` ended: "exited with status 3", "was
// killed by signal 6 (Aborted)".
std::string describe_end(int status);

}  // namespace hwsuite
