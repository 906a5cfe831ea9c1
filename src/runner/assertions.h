#pragma once
// The checks' side in the harness: the text of compared values, and the failures that checks
// put together and hand to the recorder.

#include <string>

#include "hwsuite/hwsuite.h"

namespace hwsuite::detail {

// The text of one value (or of one line of a failure), as a failed check shows it.
class ValueText {
 public:
  std::string text;
};

}  // namespace hwsuite::detail
