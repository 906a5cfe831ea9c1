// The stream through which a type's operator<< writes its value into a failure's text. Kept
// in a file of its own, so that only a program that shows such a value links the streams.

#include <sstream>

#include "runner/assertions.h"

namespace hwsuite::detail {

namespace {

std::ostringstream& value_stream() {
  thread_local std::ostringstream stream;
  return stream;
}

}  // namespace

std::ostream& open_stream(ValueText& text) {
  static_cast<void>(text);
  std::ostringstream& stream = value_stream();
  stream.str(std::string());
  stream.clear();
  return stream;
}

void close_stream(ValueText& text) { text.text += value_stream().str(); }

}  // namespace hwsuite::detail
