#pragma once
// parse_compiled_description: one terminal description in the compiled terminfo format, whole
// or only its colour capabilities.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "terminal/colour_capabilities.h"
#include "terminal/terminal_description.h"

namespace hwsuite {

// Where the bytes of a compiled description come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads at most `into.size()` (at least 1) bytes into `into`. Returns how many were read,
  // 0 at the end of the input, or nothing when the read failed.
  virtual std::optional<std::size_t> read(std::span<char> into) = 0;
};

// The bytes of an open file descriptor, read with read(2); an interrupted read is repeated.
class DescriptorSource final : public ByteSource {
 public:
  explicit DescriptorSource(int descriptor) : descriptor_(descriptor) {}
  std::optional<std::size_t> read(std::span<char> into) override;

 private:
  int descriptor_;
};

// The size of the one buffer through which a description is read.
inline constexpr std::size_t k_description_buffer_size = 8192;

// Reads one compiled description from `source` in a single pass through a buffer of
// k_description_buffer_size bytes, never asking `source` for a byte beyond the string table
// that the header declares (the extended sections are not read). Returns nothing when the
// bytes are not a compiled description, when the input ends early, or when a read fails.
std::optional<TerminalDescription> parse_compiled_description(ByteSource& source);

// The same over bytes in memory.
std::optional<TerminalDescription> parse_compiled_description(std::string_view bytes);

// The colour capabilities of one compiled description, read as parse_compiled_description
// reads it and refused exactly when it refuses the bytes, but keeping nothing else.
std::optional<ColourCapabilities> parse_colour_capabilities(ByteSource& source);
std::optional<ColourCapabilities> parse_colour_capabilities(std::string_view bytes);

}  // namespace hwsuite
