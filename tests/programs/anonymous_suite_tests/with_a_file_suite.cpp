// Suites in anonymous namespaces, in a file with a suite of its own: each names the tests of
// its namespace and none after it closes.

#include <hwsuite/hwsuite.h>

HW_SUITE(file);

HW_TEST(before_the_namespaces) {}

namespace {

HW_SUITE(anonymous);

HW_TEST(inside) {}

}  // namespace

HW_TEST(after_the_anonymous_namespace) {}

namespace outer {

HW_TEST(in_a_namespace_without_a_suite) {}

namespace {

HW_SUITE(outer::anonymous);

HW_TEST(inside) {}

}  // namespace

HW_TEST(after_its_anonymous_namespace) {}

namespace inner {

HW_SUITE(inner);

HW_TEST(in_a_namespace_with_a_suite) {}

}  // namespace inner

}  // namespace outer

namespace {

HW_TEST(in_the_anonymous_namespace_again) {}

}  // namespace

HW_TEST(at_the_end) {}
