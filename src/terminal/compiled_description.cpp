#include "terminal/compiled_description.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/utf8.h"

namespace hwsuite {

namespace {

// The two magic numbers: numbers 16 bits wide, or 32 bits wide (the extended-number form).
constexpr std::uint16_t k_magic_16bit_numbers = 0432;
constexpr std::uint16_t k_magic_32bit_numbers = 01036;
// The magic number and five counts, each 16 bits.
constexpr std::size_t k_header_size = 12;
constexpr std::uint16_t k_absent_offset = 0xFFFF;
constexpr std::uint16_t k_empty_offset = 0xFFFE;

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : rest_(bytes) {}

  std::optional<std::size_t> read(std::span<char> into) override {
    const std::size_t count = std::min(into.size(), rest_.size());
    std::memcpy(into.data(), rest_.data(), count);
    rest_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view rest_;
};

// A single forward pass over a source through one fixed buffer. The source is never asked
// for more than the allowance, which grows as the header reveals how much is needed.
class Reader {
 public:
  Reader(ByteSource& source, std::size_t allowance) : source_(source), allowance_(allowance) {}

  void allow(std::size_t more) { allowance_ += more; }

  // The next `count` bytes, contiguous in the buffer until the next call; nothing when the
  // input ends first, a read fails, or `count` exceeds the buffer.
  std::optional<std::string_view> take(std::size_t count) {
    if (end_ - begin_ < count) {
      if (count > buffer_.size()) {
        return std::nullopt;
      }
      if (buffer_.size() - begin_ < count) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
      }
      while (end_ - begin_ < count) {
        if (!read_more()) {
          return std::nullopt;
        }
      }
    }
    const std::string_view bytes(buffer_.data() + begin_, count);
    begin_ += count;
    return bytes;
  }

  // Copies the next `into.size()` bytes, however many, into `into`; false when the input ends
  // first or a read fails.
  bool copy(std::span<char> into) {
    std::size_t done = 0;
    while (done < into.size()) {
      if (begin_ == end_) {
        begin_ = 0;
        end_ = 0;
        if (!read_more()) {
          return false;
        }
      }
      const std::size_t count = std::min(end_ - begin_, into.size() - done);
      std::memcpy(into.data() + done, buffer_.data() + begin_, count);
      begin_ += count;
      done += count;
    }
    return true;
  }

 private:
  // Appends at least one byte from the source to the buffer.
  bool read_more() {
    const std::size_t wanted = std::min(buffer_.size() - end_, allowance_);
    if (wanted == 0) {
      return false;
    }
    const auto got = source_.read(std::span<char>(buffer_.data() + end_, wanted));
    if (!got || *got == 0 || *got > wanted) {
      return false;
    }
    end_ += *got;
    allowance_ -= *got;
    return true;
  }

  ByteSource& source_;
  std::size_t allowance_;
  std::size_t begin_ = 0;  // the unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
  std::array<char, k_description_buffer_size> buffer_;
};

std::uint32_t byte_at(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

std::uint16_t little_endian_16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(byte_at(bytes, at) | byte_at(bytes, at + 1) << 8);
}

std::uint32_t little_endian_32(std::string_view bytes, std::size_t at) {
  return byte_at(bytes, at) | byte_at(bytes, at + 1) << 8 | byte_at(bytes, at + 2) << 16 |
         byte_at(bytes, at + 3) << 24;
}

// One header count: -1 stands for 0, any other negative value is refused.
std::optional<std::size_t> read_count(Reader& reader) {
  const auto bytes = reader.take(2);
  if (!bytes) {
    return std::nullopt;
  }
  const auto value = static_cast<std::int16_t>(little_endian_16(*bytes, 0));
  if (value == -1) {
    return 0;
  }
  if (value < 0) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(value);
}

void split_names(std::string_view section, std::vector<std::string>& names) {
  names.reserve(static_cast<std::size_t>(std::count(section.begin(), section.end(), '|')) + 1);
  for (;;) {
    const std::size_t bar = section.find('|');
    names.emplace_back(section.substr(0, bar));
    if (bar == std::string_view::npos) {
      return;
    }
    section.remove_prefix(bar + 1);
  }
}

bool read_names(Reader& reader, std::size_t length, std::vector<std::string>& names) {
  std::string copied;  // only for a names section longer than the buffer
  std::string_view section;
  if (length <= k_description_buffer_size) {
    const auto bytes = reader.take(length);
    if (!bytes) {
      return false;
    }
    section = *bytes;
  } else {
    copied.resize(length);
    if (!reader.copy(copied)) {
      return false;
    }
    section = copied;
  }
  if (!is_valid_utf8(section)) {
    return false;
  }
  split_names(section, names);
  const auto terminator = reader.take(1);
  return terminator && (*terminator)[0] == '\0';
}

bool read_strings(Reader& reader, std::size_t offset_count, std::size_t table_size,
                  TerminalDescription& description) {
  const auto offset_bytes = reader.take(2 * offset_count);
  if (!offset_bytes) {
    return false;
  }
  // Decoded now: reading the table reuses the buffer that holds them.
  std::array<std::uint16_t, k_string_capability_count> offsets{};
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(offsets.data(), offset_bytes->data(), 2 * offset_count);
  } else {
    for (std::size_t i = 0; i < offset_count; ++i) {
      offsets[i] = little_endian_16(*offset_bytes, 2 * i);
    }
  }
  std::string table(table_size, '\0');
  if (!reader.copy(table)) {
    return false;
  }
  // Each value runs from its offset to the first NUL before the declared end of the table. One
  // pass checks, measures and stores them; on a failure the caller discards the description.
  const std::string_view bytes = description.adopt_string_table(std::move(table));
  for (std::size_t i = 0; i < offset_count; ++i) {
    const std::uint16_t offset = offsets[i];
    if (offset == k_absent_offset) {
      continue;
    }
    if (offset == k_empty_offset) {
      description.set_string_in_table_at(i, 0, 0);
      continue;
    }
    if (offset >= bytes.size()) {
      return false;
    }
    const std::size_t end = bytes.find('\0', offset);
    if (end == std::string_view::npos) {
      return false;
    }
    description.set_string_in_table_at(i, offset, end - offset);
  }
  return true;
}

bool parse(Reader& reader, TerminalDescription& description) {
  const auto magic_bytes = reader.take(2);
  if (!magic_bytes) {
    return false;
  }
  const std::uint16_t magic = little_endian_16(*magic_bytes, 0);
  if (magic != k_magic_16bit_numbers && magic != k_magic_32bit_numbers) {
    return false;
  }
  const std::size_t number_width = magic == k_magic_16bit_numbers ? 2 : 4;

  // Each count is checked as soon as it is read, the limits once all five are known.
  std::array<std::size_t, 5> counts{};
  for (std::size_t& count : counts) {
    const auto value = read_count(reader);
    if (!value) {
      return false;
    }
    count = *value;
  }
  const auto [names_size, boolean_count, number_count, offset_count, table_size] = counts;
  if (names_size == 0 || boolean_count > k_boolean_capability_count ||
      number_count > k_number_capability_count || offset_count > k_string_capability_count) {
    return false;
  }
  const std::size_t padding = (names_size + boolean_count) % 2;
  // With no string offsets the table is not read, whatever its declared size.
  const std::size_t strings_size = offset_count == 0 ? 0 : 2 * offset_count + table_size;
  reader.allow(names_size + boolean_count + padding + number_width * number_count + strings_size);

  if (!read_names(reader, names_size - 1, description.names)) {
    return false;
  }

  const auto booleans = reader.take(boolean_count);
  if (!booleans) {
    return false;
  }
  for (std::size_t i = 0; i < boolean_count; ++i) {
    if ((*booleans)[i] == 1) {
      description.set_boolean_at(i);
    }
  }
  if (padding != 0 && !reader.take(1)) {
    return false;
  }

  const auto numbers = reader.take(number_width * number_count);
  if (!numbers) {
    return false;
  }
  for (std::size_t i = 0; i < number_count; ++i) {
    // All one bits means absent; every other value is kept as it is.
    if (number_width == 2) {
      const std::uint16_t value = little_endian_16(*numbers, 2 * i);
      if (value != 0xFFFF) {
        description.set_number_at(i, value);
      }
    } else {
      const std::uint32_t value = little_endian_32(*numbers, 4 * i);
      if (value != 0xFFFFFFFF) {
        description.set_number_at(i, value);
      }
    }
  }

  if (offset_count == 0) {
    return true;
  }
  return read_strings(reader, offset_count, table_size, description);
}

}  // namespace

std::optional<std::size_t> DescriptorSource::read(std::span<char> into) {
  for (;;) {
    const ssize_t count = ::read(descriptor_, into.data(), into.size());
    if (count >= 0) {
      return static_cast<std::size_t>(count);
    }
    if (errno != EINTR) {
      return std::nullopt;
    }
  }
}

std::optional<TerminalDescription> parse_compiled_description(ByteSource& source) {
  Reader reader(source, k_header_size);
  std::optional<TerminalDescription> description(std::in_place);
  if (!parse(reader, *description)) {
    description.reset();
  }
  return description;
}

std::optional<TerminalDescription> parse_compiled_description(std::string_view bytes) {
  MemorySource source(bytes);
  return parse_compiled_description(source);
}

}  // namespace hwsuite
