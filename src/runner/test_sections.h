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

// The test sections of the shared libraries loaded now (those the program was linked with),
// one span per library that has one, found through the bounds each exports. Empty, without
// allocating, in a program that has no dynamic section (a static one).
std::vector<std::span<const detail::TestEntry* const>> library_test_sections();

}  // namespace hwsuite
