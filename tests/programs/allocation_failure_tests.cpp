// A program whose first allocation after start-up fails when ALLOCATION_FAILURE is set: the
// harness must stop with one line naming the exception, whatever part of it was allocating.
#include <hwsuite/hwsuite.h>

#include <cstdlib>
#include <new>

namespace {

bool fail_next_allocation = false;

[[gnu::constructor]] void read_the_switch() {
  fail_next_allocation = std::getenv("ALLOCATION_FAILURE") != nullptr;
}

}  // namespace

void* operator new(std::size_t size) {
  if (fail_next_allocation) {
    fail_next_allocation = false;
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) {
    return block;
  }
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }

HW_TEST(passes) {}
