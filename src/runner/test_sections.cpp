// Where the tests declared with the markers are: the program's own section, and those of the
// shared libraries loaded with it.

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "runner/registry.h"

// The program's dynamic section (declared by <link.h>): absent (null) in a static program,
// which loads no library.
#pragma weak _DYNAMIC

// The linker gathers the pointers that the markers place in the section "hwsuite_tests" and
// defines these two symbols around them. With no test declared the section does not exist,
// and the weak references stay null. Hidden: the program's own section, never one that a
// library exports (this file does not see the header's references, which are not hidden).
extern "C" {
extern const hwsuite::detail::TestEntry* const __start_hwsuite_tests[]
    __attribute__((weak, visibility("hidden")));
extern const hwsuite::detail::TestEntry* const __stop_hwsuite_tests[]
    __attribute__((weak, visibility("hidden")));
}

namespace hwsuite {

namespace {

using Sections = std::vector<std::span<const detail::TestEntry* const>>;

// The symbol tables of one loaded object, from its dynamic section.
struct SymbolTables {
  const ElfW(Sym) * symbols = nullptr;
  const char* names = nullptr;
  const std::uint32_t* gnu_hash = nullptr;
  const std::uint32_t* hash = nullptr;
};

std::uint32_t gnu_hash_of(const char* name) {
  std::uint32_t hash = 5381;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c != '\0'; ++c) {
    hash = hash * 33 + *c;
  }
  return hash;
}

std::uint32_t elf_hash_of(const char* name) {
  std::uint32_t hash = 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c != '\0'; ++c) {
    hash = (hash << 4) + *c;
    const std::uint32_t high = hash & 0xF0000000u;
    if (high != 0) {
      hash ^= high >> 24;
    }
    hash &= ~high;
  }
  return hash;
}

bool defines(const SymbolTables& tables, std::uint32_t index, const char* name) {
  const ElfW(Sym)& symbol = tables.symbols[index];
  return symbol.st_shndx != SHN_UNDEF && std::strcmp(tables.names + symbol.st_name, name) == 0;
}

// The symbol `name` as the object defines it (its hash tables, as the dynamic linker looks it
// up), or null.
const ElfW(Sym) * find_symbol(const SymbolTables& tables, const char* name) {
  if (tables.gnu_hash != nullptr) {
    const std::uint32_t* table = tables.gnu_hash;
    const std::uint32_t bucket_count = table[0];
    const std::uint32_t first_symbol = table[1];
    const std::uint32_t bloom_words = table[2];
    const auto* buckets = reinterpret_cast<const std::uint32_t*>(
        reinterpret_cast<const ElfW(Addr)*>(table + 4) + bloom_words);
    const std::uint32_t* chain = buckets + bucket_count;
    const std::uint32_t hash = gnu_hash_of(name);
    if (bucket_count == 0) {
      return nullptr;
    }
    std::uint32_t index = buckets[hash % bucket_count];
    if (index < first_symbol) {
      return nullptr;
    }
    for (;; ++index) {
      const std::uint32_t entry = chain[index - first_symbol];
      if ((entry | 1) == (hash | 1) && defines(tables, index, name)) {
        return &tables.symbols[index];
      }
      if ((entry & 1) != 0) {
        return nullptr;
      }
    }
  }
  if (tables.hash != nullptr) {
    const std::uint32_t bucket_count = tables.hash[0];
    const std::uint32_t* buckets = tables.hash + 2;
    const std::uint32_t* chain = buckets + bucket_count;
    if (bucket_count == 0) {
      return nullptr;
    }
    for (std::uint32_t index = buckets[elf_hash_of(name) % bucket_count]; index != 0;
         index = chain[index]) {
      if (defines(tables, index, name)) {
        return &tables.symbols[index];
      }
    }
  }
  return nullptr;
}

int visit(dl_phdr_info* info, std::size_t, void* data) {
  // The program itself (no name) has its own bounds linked in.
  if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') {
    return 0;
  }
  const ElfW(Dyn)* dynamic = nullptr;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_DYNAMIC) {
      dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    }
  }
  if (dynamic == nullptr) {
    return 0;
  }
  // The dynamic linker has made the addresses in a library's dynamic section absolute; those
  // of an object it did not relocate (the system's virtual library) are still offsets.
  const auto address = [info](ElfW(Addr) value) {
    return value < info->dlpi_addr ? value + info->dlpi_addr : value;
  };
  SymbolTables tables;
  for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
    switch (entry->d_tag) {
      case DT_SYMTAB:
        tables.symbols = reinterpret_cast<const ElfW(Sym)*>(address(entry->d_un.d_ptr));
        break;
      case DT_STRTAB:
        tables.names = reinterpret_cast<const char*>(address(entry->d_un.d_ptr));
        break;
      case DT_GNU_HASH:
        tables.gnu_hash = reinterpret_cast<const std::uint32_t*>(address(entry->d_un.d_ptr));
        break;
      case DT_HASH:
        tables.hash = reinterpret_cast<const std::uint32_t*>(address(entry->d_un.d_ptr));
        break;
      default:
        break;
    }
  }
  if (tables.symbols == nullptr || tables.names == nullptr) {
    return 0;
  }
  const ElfW(Sym)* start = find_symbol(tables, "__start_hwsuite_tests");
  const ElfW(Sym)* stop = find_symbol(tables, "__stop_hwsuite_tests");
  if (start == nullptr || stop == nullptr || stop->st_value <= start->st_value) {
    return 0;
  }
  const auto* begin =
      reinterpret_cast<const detail::TestEntry* const*>(info->dlpi_addr + start->st_value);
  const auto* end =
      reinterpret_cast<const detail::TestEntry* const*>(info->dlpi_addr + stop->st_value);
  static_cast<Sections*>(data)->emplace_back(begin, static_cast<std::size_t>(end - begin));
  return 0;
}

// The program's own test section, from `begin` to `end`: empty when the program declares no
// test (the linker then defines neither bound, and both are null).
std::span<const detail::TestEntry* const> own_section(const detail::TestEntry* const* begin,
                                                      const detail::TestEntry* const* end) {
  if (reinterpret_cast<std::uintptr_t>(begin) >= reinterpret_cast<std::uintptr_t>(end)) {
    return {};
  }
  return {begin, static_cast<std::size_t>(end - begin)};
}

// The tests of a program that may have loaded libraries: its own, then those of each library
// with a test section of its own, found through the bounds each exports.
[[gnu::noinline]] TestRegistry with_library_tests(const detail::TestEntry* const* begin,
                                                  const detail::TestEntry* const* end) {
  const std::span<const detail::TestEntry* const> own = own_section(begin, end);
  Sections libraries;
  ::dl_iterate_phdr(visit, &libraries);
  if (libraries.empty()) {
    return own.empty() ? TestRegistry() : TestRegistry(own);
  }
  std::vector<const detail::TestEntry*> entries(own.begin(), own.end());
  for (const auto& section : libraries) {
    if (section.data() != own.data()) {
      entries.insert(entries.end(), section.begin(), section.end());
    }
  }
  return TestRegistry(entries);
}

}  // namespace

// A static program has no dynamic section (the weak reference is null, as its link decided),
// so it loads no library: its registry is its own section, and the search above is never
// made. Kept to a few instructions, as the empty program makes it at every start.
TestRegistry registered_tests() {
  const detail::TestEntry* const* begin = __start_hwsuite_tests;
  const detail::TestEntry* const* end = __stop_hwsuite_tests;
  if (_DYNAMIC != nullptr) {
    return with_library_tests(begin, end);
  }
  if (reinterpret_cast<std::uintptr_t>(begin) < reinterpret_cast<std::uintptr_t>(end)) {
    return TestRegistry(std::span(begin, static_cast<std::size_t>(end - begin)));
  }
  return TestRegistry();
}

}  // namespace hwsuite
