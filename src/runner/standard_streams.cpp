#include "runner/standard_streams.h"

#include <cstdio>
#include <cstring>
#include <ostream>

// The streams by the names the C++ library gives them, as weak references: in a program that
// never uses them, nothing is linked for them and each address is null. Nothing here calls
// into the library's stream code either (the buffer is reached through its virtual sync), so
// that a program without streams stays without.
namespace hwsuite::weak_streams {
extern std::ostream cout_stream __asm__("_ZSt4cout") __attribute__((weak));
extern std::ostream cerr_stream __asm__("_ZSt4cerr") __attribute__((weak));
extern std::ostream clog_stream __asm__("_ZSt4clog") __attribute__((weak));
extern std::wostream wcout_stream __asm__("_ZSt5wcout") __attribute__((weak));
extern std::wostream wcerr_stream __asm__("_ZSt5wcerr") __attribute__((weak));
extern std::wostream wclog_stream __asm__("_ZSt5wclog") __attribute__((weak));
}  // namespace hwsuite::weak_streams

namespace hwsuite {

namespace {

// A stream's buffer and the buffer's sync, reached through the members that a derived class
// may name: the library's own accessors would be calls into its stream code when not inlined.
template <class Char>
struct StreamAccess : std::basic_ostream<Char> {
  static std::basic_streambuf<Char>* buffer(std::basic_ostream<Char>& stream) {
    return stream.*(&StreamAccess::_M_streambuf);
  }
};

template <class Char>
struct BufferAccess : std::basic_streambuf<Char> {
  static void synchronise(std::basic_streambuf<Char>& buffer) {
    static_cast<void>((buffer.*(&BufferAccess::sync))());
  }
};

// Whether the stream at `stream` is there and built: the library builds the standard streams
// in place, in storage that is zero until then (in a program whose code never starts them,
// they may stay so), and a built stream begins with its table of virtual functions.
template <class Char>
bool usable(const std::basic_ostream<Char>* stream) {
  if (stream == nullptr) {
    return false;
  }
  const void* table = nullptr;
  std::memcpy(&table, static_cast<const void*>(stream), sizeof table);
  return table != nullptr;
}

template <class Char>
void flush(std::basic_ostream<Char>* stream) {
  if (usable(stream)) {
    if (std::basic_streambuf<Char>* buffer = StreamAccess<Char>::buffer(*stream)) {
      BufferAccess<Char>::synchronise(*buffer);
    }
  }
}

// A narrow stream synchronised with C stdio writes through a buffer that holds only the C
// stream it writes to, right after what every stream buffer holds (the library's
// stdio_sync_filebuf); any other buffer holds something else there (a lock, which is not a
// pointer to a C stream). Repoints such a buffer from `from` to `to`.
void repoint(std::ostream* stream, std::FILE* from, std::FILE* to) {
  if (!usable(stream)) {
    return;
  }
  std::streambuf* buffer = StreamAccess<char>::buffer(*stream);
  if (buffer == nullptr) {
    return;
  }
  char* const file = reinterpret_cast<char*>(buffer) + sizeof(std::streambuf);
  std::FILE* held = nullptr;
  std::memcpy(&held, file, sizeof held);
  if (held == from) {
    std::memcpy(file, &to, sizeof to);
  }
}

template <class Char>
void set_unbuffered(std::basic_ostream<Char>* stream) {
  if (usable(stream)) {
    stream->setf(std::ios_base::unitbuf);
  }
}

}  // namespace

void flush_standard_streams() {
  flush(&weak_streams::cout_stream);
  flush(&weak_streams::cerr_stream);
  flush(&weak_streams::clog_stream);
  flush(&weak_streams::wcout_stream);
  flush(&weak_streams::wcerr_stream);
  flush(&weak_streams::wclog_stream);
}

void repoint_standard_error_streams(std::FILE* from, std::FILE* to) {
  repoint(&weak_streams::cerr_stream, from, to);
  repoint(&weak_streams::clog_stream, from, to);
}

void make_standard_streams_unbuffered() {
  set_unbuffered(&weak_streams::cout_stream);
  set_unbuffered(&weak_streams::cerr_stream);
  set_unbuffered(&weak_streams::clog_stream);
  set_unbuffered(&weak_streams::wcout_stream);
  set_unbuffered(&weak_streams::wcerr_stream);
  set_unbuffered(&weak_streams::wclog_stream);
}

}  // namespace hwsuite
