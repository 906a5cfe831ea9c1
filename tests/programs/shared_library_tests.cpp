// A test program that links a shared library of tests (tests/shared_library/): the library's
// tests are listed and run with this file's.

#include <hwsuite/hwsuite.h>

HW_TEST(passes_in_the_program) {}
