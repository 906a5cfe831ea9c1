#pragma once
// A worker's standard output, fully buffered while it captures its tests' output, without
// losing what a test wrote before it crashed, hung or ended its process, nor the order in which
// it wrote to standard output, standard error and their descriptors.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace hwsuite {

// The size of the buffer of a worker's standard output.
inline constexpr std::size_t k_worker_output_buffer = 64 * 1024;

// In a worker process that captures: standard output becomes fully buffered, so that a printf
// is no system call. Whatever else reaches the captured descriptors writes what the buffer
// holds first: standard error (C stdio, std::cerr and std::clog, through a stream that writes
// to descriptor 2 and keeps its number), and a write(2) to descriptor 1 or 2 by anyone in the
// process (the C++ streams on their own buffers included). A fatal signal, _exit, _Exit and
// quick_exit write it out before the process ends (exit flushes it anyway); a process forked
// from the worker starts with its standard streams as a worker had them before (unbuffered);
// and the harness reads what is left in the buffer of a worker it kills
// (pending_worker_output). Returns false, leaving standard output unbuffered, where the C
// library is not one whose buffers this knows.
bool buffer_worker_output();

// Before each test in such a worker: a test that closed standard error (fclose(stderr), which
// frees the stream) leaves the next test a new one, as the C library's own stays usable.
void renew_worker_error_stream();

// In the worker that buffers its output (not in a process forked from it): writes what its
// standard output holds to standard output's descriptor. Safe in a signal handler.
void write_pending_worker_output() noexcept;

// What worker `pid`, which buffers its output, holds in its standard output's buffer, read
// from its memory; empty when it holds nothing or the system refuses the read.
std::string pending_worker_output(pid_t pid);

}  // namespace hwsuite
