// The entry of a test executable: runs the test cases declared in it (none, in the hwsuite
// executable itself).

#include "hwsuite/hwsuite.h"

int main(int argc, char** argv) { return hwsuite::run_registered_tests(argc, argv); }
