/*
 * Fills a message pattern in a single pass from left to right, so a {N} inside an inserted part is
 * not replaced in turn.
 */
#include "base/translation.h"

namespace base {

std::string fill(std::string_view pattern,
                 std::initializer_list<std::string_view> parts) {
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
        pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      std::size_t index = static_cast<std::size_t>(pattern[i + 1] - '1');
      if (index < parts.size()) {
        out += *(parts.begin() + index);
        // Together with the loop's own ++i this passes all three characters of {N}.
        i += 2;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace base
