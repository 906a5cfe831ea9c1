#pragma once
// Environment: the process environment, read by variable name, as raw bytes or as text.

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hwsuite {

class Environment {
 public:
  // The environment of this process. Nothing is copied: lookups read the process's own
  // table, which the program never changes.
  static Environment capture();

  // A fixed set of variables, for tests.
  Environment(std::initializer_list<std::pair<std::string_view, std::string_view>> variables);
  // The same from a list built at run time, for the fuzz targets.
  explicit Environment(std::span<const std::pair<std::string_view, std::string_view>> variables);

  // The value of `name` when present, whatever its bytes.
  std::optional<std::string_view> bytes(std::string_view name) const;
  // The value of `name` when present and valid UTF-8: the only sense in which a variable
  // counts as set.
  std::optional<std::string_view> text(std::string_view name) const;
  // Whether the name of some variable starts with `prefix` or with `other_prefix` (neither
  // holds "=" or NUL; an empty one matches nothing): one pass over the environment, so that a
  // group of rarely set variables costs one pass when none is set.
  bool has_name_starting_with(std::string_view prefix, std::string_view other_prefix = {}) const;

 private:
  explicit Environment(const char* const* process) : process_(process) {}

  const char* const* process_ = nullptr;
  std::vector<std::string> owned_;  // "NAME=value" entries, when not the process's
};

}  // namespace hwsuite
