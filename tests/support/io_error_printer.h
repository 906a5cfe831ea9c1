#pragma once
// Shows an IoError in a failed check as the report would describe it.

#include <hwsuite/hwsuite.h>

#include <string>

#include "base/io_error.h"

namespace hwsuite {

template <>
struct Printer<IoError> {
  static void print(ValueWriter& out, const IoError& error) {
    const std::string text = describe_io_error(error);
    out.write(text.data(), text.size());
  }
};

}  // namespace hwsuite
