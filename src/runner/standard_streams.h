#pragma once
// The C++ standard streams (std::cout and the others) of a program that uses them, reached
// without linking them into a program that does not: there, these do nothing.

namespace hwsuite {

// Hands what the C++ standard output streams (cout, cerr, clog and the wide ones) hold in
// their own buffers to their descriptors. A stream that is not synchronised with C stdio
// (std::ios::sync_with_stdio(false)) keeps its output in a buffer of its own, which flushing
// C stdio does not empty.
void flush_standard_streams();

// Makes the C++ standard output streams flush after each output operation, so that a test
// that crashes leaves in its descriptors all that it wrote through them.
void make_standard_streams_unbuffered();

}  // namespace hwsuite
