#pragma once
// The split of a run list across machines.

#include <span>
#include <vector>

#include "cli/environment_settings.h"
#include "runner/test_case.h"

namespace hwsuite {

// The entries of `run_list` that belong to `shard`: in name order, entry i (from 0) belongs to
// shard i mod `shard.count`. Name order, whatever the order of `run_list`, so that every build
// on every machine splits a suite the same way; the result is in name order too.
std::vector<const TestCase*> tests_of_shard(std::span<const TestCase* const> run_list,
                                            const Shard& shard);

}  // namespace hwsuite
