#pragma once
// ASCII-only text comparisons for keywords in file formats and names, which
// must not depend on the process locale.

#include <cstddef>
#include <string_view>

namespace av::core {

// Equal when A-Z and a-z are taken as the same; every other byte must match.
inline bool ascii_iequals(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace av::core
