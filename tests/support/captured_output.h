#pragma once
// CapturedOutput: a standard-output stream for unit tests, over a raw write that records each
// request the operating system would receive.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/standard_output.h"

namespace hwsuite {

// From the `fail_from`-th request on, every request fails with the errno `fail_with` and is
// recorded as "(failed)". What was written but not passed on stays in `out.buffered()`.
struct CapturedOutput {
  std::vector<std::string> requests;
  std::size_t fail_from = SIZE_MAX;
  int fail_with = 0;
  StandardOutput out{[this](std::string_view bytes) {
    if (requests.size() >= fail_from) {
      requests.emplace_back("(failed)");
      return RawWriteResult{0, fail_with};
    }
    requests.emplace_back(bytes);
    return RawWriteResult{bytes.size(), 0};
  }};

  // Every byte the operating system received, in order.
  std::string all() const {
    std::string text;
    for (const auto& request : requests) {
      text += request;
    }
    return text;
  }
};

}  // namespace hwsuite
