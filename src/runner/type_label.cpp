// The labels of a typed test's cases: its types as the marker wrote them.

#include <string_view>

#include "hwsuite/hwsuite.h"

namespace hwsuite::detail {

CaseLabel type_label(const char* types, unsigned long index) {
  // The list is split at its commas outside brackets: std::map<int, int> is one type.
  const std::string_view list(types);
  std::size_t start = 0;
  int depth = 0;
  unsigned long at = 0;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    const char c = i < list.size() ? list[i] : ',';
    if (c == '<' || c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if ((c == '>' || c == ')' || c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if (c == ',' && depth == 0) {
      if (at == index) {
        std::string_view type = list.substr(start, i - start);
        while (!type.empty() && type.front() == ' ') {
          type.remove_prefix(1);
        }
        while (!type.empty() && type.back() == ' ') {
          type.remove_suffix(1);
        }
        return CaseLabel{type.data(), type.size()};
      }
      ++at;
      start = i + 1;
    }
  }
  return CaseLabel{nullptr, index};
}

}  // namespace hwsuite::detail
