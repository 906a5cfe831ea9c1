#pragma once
// The checks' side in the harness: the text of compared values, and the failures that checks
// put together and hand to the recorder.

#include <cstddef>
#include <string>

#include "hwsuite/hwsuite.h"

namespace hwsuite::detail {

// The value streams that are open on the calling thread: an operator<< that runs a check of
// its own opens one inside another.
std::size_t& open_value_streams();

// The text of one value (or of one line of a failure), as a failed check shows it.
class ValueText {
 public:
  ValueText() = default;
  // Closes what the value left open: an operator<< that an exception left mid-way.
  ~ValueText();

  std::string text;
  // The level of the value stream this value's text is written through while one is open.
  std::size_t stream_level = 0;
  bool stream_open = false;
};

}  // namespace hwsuite::detail
