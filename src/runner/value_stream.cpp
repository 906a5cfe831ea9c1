// The stream through which a type's operator<< writes its value into a failure's text. Kept
// in a file of its own, so that only a program that shows such a value links the streams.

#include <memory>
#include <sstream>
#include <vector>

#include "runner/assertions.h"

namespace hwsuite::detail {

namespace {

// One stream per level: an operator<< that runs a check showing a value of its own writes
// that value through the next stream, leaving the outer value's text as it was.
std::ostringstream& value_stream(std::size_t level) {
  thread_local std::vector<std::unique_ptr<std::ostringstream>> streams;
  while (streams.size() <= level) {
    streams.push_back(std::make_unique<std::ostringstream>());
  }
  return *streams[level];
}

}  // namespace

std::ostream& open_stream(ValueText& text) {
  std::size_t& open = open_value_streams();
  text.stream_level = open++;
  text.stream_open = true;
  std::ostringstream& stream = value_stream(text.stream_level);
  stream.str(std::string());
  stream.clear();
  return stream;
}

void close_stream(ValueText& text) {
  text.text += value_stream(text.stream_level).str();
  text.stream_open = false;
  open_value_streams() = text.stream_level;
}

}  // namespace hwsuite::detail
