#pragma once
// Texts of the wire and of files (header names, keywords, MAC and address texts, table
// names) compared without regard to case: ASCII letters only, whatever the locale; every
// other byte compares as it is.

#include <string_view>

namespace orv {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

}  // namespace orv
