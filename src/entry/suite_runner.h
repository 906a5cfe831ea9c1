#pragma once
// list_suite and run_suite: the listing and running sequences, from the options to the last
// report writer operation.

#include <span>

#include "base/expected.h"
#include "base/io_error.h"
#include "cli/run_options.h"
#include "entry/platform.h"
#include "runner/registry.h"

namespace hwsuite {

// Lists the suite in the chosen format. Returns the first I/O error met (the log file's
// included), or success.
Expected<void, IoError> list_suite(const RunOptions& options, const TestRegistry& tests,
                                   const Platform& platform);

// Runs the suite, or this machine's shard of it when the shard variables say so, and
// creates, writes and removes the files a build system names for the run. Returns the verdict
// of the run, or the first I/O error met. Throws FatalError for a malformed TEST_THREADS or
// shard variable and for a wall clock before the epoch.
Expected<bool, IoError> run_suite(const RunOptions& options, const TestRegistry& tests,
                                  const Platform& platform);

}  // namespace hwsuite
