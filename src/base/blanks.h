// Texts without the blanks at either end, as the old item input read its
// answers; a text of blanks alone gives the empty text.
#pragma once

#include <string>
#include <string_view>

namespace base {

inline std::string trimBlanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace base
