#include "ui/month_prompt.h"

#include <array>
#include <cmath>

#include "base/cp437.h"
#include "base/number_text.h"

namespace ui {
using namespace base::literals;

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "JÄNNER"_cp, "FEBRUAR", "MÄRZ"_cp,   "APRIL",   "MAI",      "JUNI",
    "JULI",      "AUGUST",  "SEPTEMBER", "OKTOBER", "NOVEMBER", "DEZEMBER",
};

constexpr int kPromptRow = 12;
constexpr int kPromptColumn = 26;
constexpr std::string_view kPrompt = "Monat (1-12) eingeben : ";
// A refusal blanks the prompt's closing ": " and the first 17 characters
// of the answer; an accepted answer blanks the whole prompt line.
constexpr int kRefusalColumn = 48;
constexpr int kRefusalBlanks = 19;
constexpr int kAcceptedBlanks = 35;

}  // namespace

std::string_view monthNameOf(int month) { return kMonthNames[month - 1]; }

bool askMonth(RunState &state) {
  screen::Console &console = state.console;
  for (;;) {
    console.setCursor(kPromptRow, kPromptColumn);
    state.monthAnswer = console.readLine(kPrompt);
    if (state.monthAnswer.empty()) return false;
    double value = base::numberValue(state.monthAnswer);
    if (value > 12 || value < 1) {
      console.writeLineAt(kPromptRow, kRefusalColumn,
                          std::string(kRefusalBlanks, ' '));
      continue;
    }
    console.writeLineAt(kPromptRow, kPromptColumn,
                        std::string(kAcceptedBlanks, ' '));
    state.monthName =
        std::string(monthNameOf(static_cast<int>(std::floor(value))));
    return true;
  }
}

}  // namespace ui
