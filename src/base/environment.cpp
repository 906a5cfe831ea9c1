#include "base/environment.h"

#include <unistd.h>

#include <cstring>

#include "base/utf8.h"

namespace hwsuite {

namespace {

// The value of a process entry "NAME=value" when its name is `name`. The comparison stops at
// the first byte that differs, at the latest at the entry's NUL, so a lookup does not measure
// every entry of the environment. A name holding "=" or NUL matches nothing.
std::optional<std::string_view> value_of(const char* entry, std::string_view name) {
  for (const char c : name) {
    if (*entry != c || c == '=' || c == '\0') {
      return std::nullopt;
    }
    ++entry;
  }
  if (*entry != '=') {
    return std::nullopt;
  }
  return std::string_view(entry + 1);
}

// The same for an entry of a fixed set.
std::optional<std::string_view> value_of(std::string_view entry, std::string_view name) {
  if (entry.size() > name.size() && entry[name.size()] == '=' && entry.starts_with(name)) {
    return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

}  // namespace

Environment Environment::capture() { return Environment(environ); }

Environment::Environment(
    std::initializer_list<std::pair<std::string_view, std::string_view>> variables)
    : Environment(std::span(variables.begin(), variables.size())) {}

Environment::Environment(std::span<const std::pair<std::string_view, std::string_view>> variables) {
  owned_.reserve(variables.size());
  for (const auto& [name, value] : variables) {
    std::string entry(name);
    entry += '=';
    entry += value;
    owned_.push_back(std::move(entry));
  }
}

std::optional<std::string_view> Environment::bytes(std::string_view name) const {
  if (name.empty()) {
    return std::nullopt;
  }
  if (process_ != nullptr) {
    for (const char* const* entry = process_; *entry != nullptr; ++entry) {
      if (auto value = value_of(*entry, name)) {
        return value;
      }
    }
    return std::nullopt;
  }
  if (name.find('=') != std::string_view::npos) {
    return std::nullopt;
  }
  for (const std::string& entry : owned_) {
    if (auto value = value_of(entry, name)) {
      return value;
    }
  }
  return std::nullopt;
}

bool Environment::has_name_starting_with(std::string_view prefix,
                                         std::string_view other_prefix) const {
  const auto starts_with = [](const char* entry, std::string_view start) {
    return !start.empty() && std::strncmp(entry, start.data(), start.size()) == 0;
  };
  // Most entries differ from both prefixes in their first byte, which is compared first.
  const char first = prefix.empty() ? '\0' : prefix.front();
  const char other_first = other_prefix.empty() ? '\0' : other_prefix.front();
  const auto matches = [&](const char* entry) {
    return (*entry == first && starts_with(entry, prefix)) ||
           (*entry == other_first && starts_with(entry, other_prefix));
  };
  if (process_ != nullptr) {
    for (const char* const* entry = process_; *entry != nullptr; ++entry) {
      if (matches(*entry)) {
        return true;
      }
    }
    return false;
  }
  for (const std::string& entry : owned_) {
    if (matches(entry.c_str())) {
      return true;
    }
  }
  return false;
}

std::optional<std::string_view> Environment::text(std::string_view name) const {
  auto value = bytes(name);
  if (value && !is_valid_utf8(*value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace hwsuite
