// Texts without the blanks at either end, as the old item input read its
// answers; a text of blanks alone gives the empty text. And the words of a
// setting's value, split at blanks and tabs.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace base {

inline std::string trimBlanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

/// The words of `text` between runs of blanks and tabs, none empty; they
/// point into `text`.
inline std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(" \t", at)) != std::string_view::npos) {
    std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

}  // namespace base
