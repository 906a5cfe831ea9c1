// A suite in an anonymous namespace, in a file without a suite: the tests after the namespace
// have none; the tests of an anonymous namespace without a suite have the file's.

#include <hwsuite/hwsuite.h>

namespace {

HW_TEST(in_an_anonymous_namespace_before_its_suite) {}

HW_SUITE(only_here);

HW_TEST(inside_the_namespace) {}

}  // namespace

HW_TEST(after_the_namespace) {}

namespace named {

namespace {

HW_TEST(in_an_anonymous_namespace_without_a_suite) {}

}  // namespace

}  // namespace named
