// The yes of every J/N question: exactly one of "J", "JA", "Ja", "ja" and
// "j". Case and blanks count, so "jA", "JA " and "Y" are a no.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace ui {

inline bool isYes(std::string_view answer) {
  constexpr std::array<std::string_view, 5> kYesAnswers = {"J", "JA", "Ja",
                                                           "ja", "j"};
  return std::find(kYesAnswers.begin(), kYesAnswers.end(), answer) !=
         kYesAnswers.end();
}

}  // namespace ui
