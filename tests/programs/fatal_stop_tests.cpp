// Tests that stop at a fatal failure, in a program that counts the unwinder's resumptions: a
// stop thrown through frames with nothing to destroy is one search of the frames, and each
// clean-up on its way costs a resumption and a search more. At its end the program writes on
// standard error how many there were, for the test that runs it to compare.

#include <dlfcn.h>
#include <hwsuite/hwsuite.h>
#include <hwsuite/matchers.h>

#include <cstdio>
#include <string>

namespace {

int resumptions = 0;

struct Tally {
  Tally() = default;
  Tally(const Tally&) = delete;
  Tally& operator=(const Tally&) = delete;
  ~Tally() { std::fprintf(stderr, "resumptions: %d\n", resumptions); }
};
const Tally tally;

}  // namespace

// Every landing pad that ends in a resumption calls this; it counts, then resumes for real.
extern "C" [[noreturn]] void _Unwind_Resume(void* exception) {
  ++resumptions;
  using Resume = void (*)(void*);
  static const auto resume = reinterpret_cast<Resume>(dlsym(RTLD_NEXT, "_Unwind_Resume"));
  resume(exception);
  __builtin_unreachable();
}

HW_TEST(comparison) { HW_ASSERT_EQ(1, 2); }

HW_TEST(comparison_with_context) { HW_ASSERT_EQ(1, 2, "one and two"); }

HW_TEST(condition) { HW_ASSERT(1 > 2); }

HW_TEST(plain_condition) {
  const bool flag = false;
  HW_ASSERT(flag);
}

HW_TEST(condition_with_context) { HW_ASSERT(1 > 2, "one and two"); }

HW_TEST(near) { HW_ASSERT_NEAR(1.0, 2.0, 0.5); }

HW_TEST(fail) { HW_FAIL("stopped"); }

HW_TEST(fail_with_context) { HW_FAIL("stopped", 1); }

HW_TEST(matcher) { HW_ASSERT_THAT(1, hwsuite::equals(2)); }

HW_TEST(no_throw) { HW_ASSERT_NO_THROW(throw 1); }

// The control: the test's own object is destroyed on the way out, one resumption.
HW_TEST(comparison_with_an_object_to_destroy) {
  const std::string text(40, 'x');
  HW_ASSERT_EQ(text.size(), 0u);
}
