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
// Room for every string offset, rounded up to a multiple of 16.
constexpr std::size_t k_offset_slots = (k_string_capability_count + 15) / 16 * 16;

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

// The number at `index` of the numbers section, `width` bytes each; all one bits means absent,
// every other value is kept as it is.
std::optional<std::uint32_t> number_at(std::string_view numbers, std::size_t width,
                                       std::size_t index) {
  if (width == 2) {
    const std::uint16_t value = little_endian_16(numbers, 2 * index);
    return value == 0xFFFF ? std::nullopt : std::optional<std::uint32_t>(value);
  }
  const std::uint32_t value = little_endian_32(numbers, 4 * index);
  return value == 0xFFFFFFFF ? std::nullopt : std::optional<std::uint32_t>(value);
}

// The value at `offset` of the string table: the bytes up to the first NUL, which the parse
// has checked is there.
std::string_view string_at(std::string_view table, std::uint16_t offset) {
  const std::string_view rest = table.substr(offset);
  return rest.substr(0, rest.find('\0'));
}

// The parse below checks a whole file and hands each section, once checked, to a builder,
// which keeps what it wants. Both builders see the same checks, so they refuse the same files.

// Keeps everything.
class DescriptionBuilder {
 public:
  explicit DescriptionBuilder(TerminalDescription& description) : description_(description) {}

  void names(std::string_view section) { split_names(section, description_.names); }

  void booleans(std::string_view values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i] == 1) {
        description_.set_boolean_at(i);
      }
    }
  }

  void numbers(std::string_view section, std::size_t width, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (const auto value = number_at(section, width, i)) {
        description_.set_number_at(i, *value);
      }
    }
  }

  // The string table, `size` bytes, kept in the description.
  std::optional<std::string_view> table(Reader& reader, std::size_t size) {
    std::string table(size, '\0');
    if (!reader.copy(table)) {
      return std::nullopt;
    }
    return description_.adopt_string_table(std::move(table));
  }

  void strings(std::span<const std::uint16_t> offsets, std::string_view table) {
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      const std::uint16_t offset = offsets[i];
      if (offset == k_absent_offset) {
        continue;
      }
      if (offset == k_empty_offset) {
        description_.set_string_in_table_at(i, 0, 0);
        continue;
      }
      description_.set_string_in_table_at(i, offset, string_at(table, offset).size());
    }
  }

 private:
  TerminalDescription& description_;
};

// Positions of the colour capabilities in the standard tables.
constexpr std::size_t k_colors_index = 13;
constexpr std::size_t k_sgr0_index = 39;
constexpr std::size_t k_sgr_index = 131;
constexpr std::size_t k_op_index = 297;
constexpr std::size_t k_setaf_index = 359;
constexpr std::size_t k_setab_index = 360;

// Keeps the colour capabilities only, and reads a table that fits the buffer in place.
class ColourBuilder {
 public:
  explicit ColourBuilder(ColourCapabilities& capabilities) : capabilities_(capabilities) {}

  void names(std::string_view section) { static_cast<void>(section); }
  void booleans(std::string_view values) { static_cast<void>(values); }

  void numbers(std::string_view section, std::size_t width, std::size_t count) {
    if (k_colors_index < count) {
      capabilities_.colors = number_at(section, width, k_colors_index);
    }
  }

  std::optional<std::string_view> table(Reader& reader, std::size_t size) {
    if (size <= k_description_buffer_size) {
      return reader.take(size);
    }
    large_table_.resize(size);
    if (!reader.copy(large_table_)) {
      return std::nullopt;
    }
    return large_table_;
  }

  void strings(std::span<const std::uint16_t> offsets, std::string_view table) {
    const auto value = [&](std::size_t index) -> std::optional<std::string> {
      if (index >= offsets.size() || offsets[index] == k_absent_offset) {
        return std::nullopt;
      }
      if (offsets[index] == k_empty_offset) {
        return std::string();
      }
      return std::string(string_at(table, offsets[index]));
    };
    capabilities_.sgr0 = value(k_sgr0_index);
    capabilities_.sgr = value(k_sgr_index);
    capabilities_.op = value(k_op_index);
    capabilities_.setaf = value(k_setaf_index);
    capabilities_.setab = value(k_setab_index);
  }

 private:
  ColourCapabilities& capabilities_;
  std::string large_table_;  // only for a table longer than the buffer
};

bool read_names(Reader& reader, std::size_t length, std::string& copied,
                std::string_view& section) {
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
  return is_valid_utf8(section);
}

template <class Builder>
bool read_strings(Reader& reader, std::size_t offset_count, std::size_t table_size,
                  Builder& builder) {
  const auto offset_bytes = reader.take(2 * offset_count);
  if (!offset_bytes) {
    return false;
  }
  // Decoded now: reading the table reuses the buffer that holds them. The slots beyond the
  // count stay absent.
  std::array<std::uint16_t, k_offset_slots> offsets;
  offsets.fill(k_absent_offset);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(offsets.data(), offset_bytes->data(), 2 * offset_count);
  } else {
    for (std::size_t i = 0; i < offset_count; ++i) {
      offsets[i] = little_endian_16(*offset_bytes, 2 * i);
    }
  }
  const auto table = builder.table(reader, table_size);
  if (!table) {
    return false;
  }
  // Each value runs from its offset to the first NUL before the declared end of the table, so
  // an offset is good when a NUL follows it there: when it is not beyond the last NUL.
  const void* last_nul = table->empty() ? nullptr : memrchr(table->data(), '\0', table->size());
  const std::size_t good_offsets =
      last_nul == nullptr
          ? 0
          : static_cast<std::size_t>(static_cast<const char*>(last_nul) - table->data()) + 1;
  // Offsets plus 2, in 16 bits: the absent and empty markers wrap to 1 and 0, below every
  // offset that names a value, so the largest sum is the largest such offset plus 2. A loop
  // without branches over a fixed count, which the compiler does several at a time.
  std::uint16_t highest = 0;
  for (const std::uint16_t offset : offsets) {
    highest = std::max(highest, static_cast<std::uint16_t>(offset + 2));
  }
  if (highest >= good_offsets + 2) {
    return false;
  }
  builder.strings(std::span<const std::uint16_t>(offsets.data(), offset_count), *table);
  return true;
}

template <class Builder>
bool parse(Reader& reader, Builder& builder) {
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

  {
    std::string copied;  // only for a names section longer than the buffer
    std::string_view section;
    if (!read_names(reader, names_size - 1, copied, section)) {
      return false;
    }
    builder.names(section);
  }
  const auto terminator = reader.take(1);
  if (!terminator || (*terminator)[0] != '\0') {
    return false;
  }

  const auto booleans = reader.take(boolean_count);
  if (!booleans) {
    return false;
  }
  builder.booleans(*booleans);
  if (padding != 0 && !reader.take(1)) {
    return false;
  }

  const auto numbers = reader.take(number_width * number_count);
  if (!numbers) {
    return false;
  }
  builder.numbers(*numbers, number_width, number_count);

  if (offset_count == 0) {
    return true;
  }
  return read_strings(reader, offset_count, table_size, builder);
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
  DescriptionBuilder builder(*description);
  if (!parse(reader, builder)) {
    description.reset();
  }
  return description;
}

std::optional<TerminalDescription> parse_compiled_description(std::string_view bytes) {
  MemorySource source(bytes);
  return parse_compiled_description(source);
}

std::optional<ColourCapabilities> parse_colour_capabilities(ByteSource& source) {
  Reader reader(source, k_header_size);
  std::optional<ColourCapabilities> capabilities(std::in_place);
  ColourBuilder builder(*capabilities);
  if (!parse(reader, builder)) {
    capabilities.reset();
  }
  return capabilities;
}

std::optional<ColourCapabilities> parse_colour_capabilities(std::string_view bytes) {
  MemorySource source(bytes);
  return parse_colour_capabilities(source);
}

}  // namespace hwsuite
