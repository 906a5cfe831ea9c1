#pragma once
// The harness's side of death tests: the limit a death test's child may not outlive.

#include <cstdint>
#include <optional>

namespace hwsuite {

// The moment (monotonic nanoseconds) at which the child of a death test started by the test
// running now in this process is killed, its check failing: the test's own stop limit when
// tests run in process. In a worker there is none: the harness ends the worker, and the child
// dies with it.
void set_death_test_deadline(std::optional<std::uint64_t> deadline);

}  // namespace hwsuite
