#pragma once
// The C++ standard streams (std::cout and the others) of a program that uses them, reached
// without linking them into a program that does not: there, these do nothing.

#include <cstdio>

namespace hwsuite {

// Hands what the C++ standard output streams (cout, cerr, clog and the wide ones) hold in
// their own buffers to their descriptors. A stream that is not synchronised with C stdio
// (std::ios::sync_with_stdio(false)) keeps its output in a buffer of its own, which flushing
// C stdio does not empty.
void flush_standard_streams();

// Points std::cerr and std::clog, while they are synchronised with C stdio and write to the C
// stream `from`, at the C stream `to` instead.
void repoint_standard_error_streams(std::FILE* from, std::FILE* to);

// Makes the C++ standard output streams flush after each output operation, so that a test
// that crashes leaves in its descriptors all that it wrote through them.
void make_standard_streams_unbuffered();

}  // namespace hwsuite
