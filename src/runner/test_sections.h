#pragma once
// Where the tests declared with the markers are: the program's own section, and those of the
// shared libraries loaded with it.

#include <span>
#include <vector>

namespace hwsuite {

namespace detail {
struct TestEntry;
}

// The program's own test section; empty when it declares no test.
std::span<const detail::TestEntry* const> program_test_section();

// Whether the program has a dynamic section, and so may have loaded shared libraries: a static
// program has none.
bool may_have_libraries();

// The test sections of the shared libraries loaded now (those the program was linked with),
// one span per library that has one, found through the bounds each exports.
std::vector<std::span<const detail::TestEntry* const>> library_test_sections();

}  // namespace hwsuite
