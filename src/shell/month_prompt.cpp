/*
 * Asks for a month until the answer is a number in range or empty, and leaves both the typed text
 * and the month's name in RunState.
 */
#include "shell/month_prompt.h"

#include <array>
#include <cmath>

#include "console/cp437.h"
#include "console/number_text.h"

namespace shell {
using namespace console::literals;

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "JÄNNER"_cp, "FEBRUAR",  "MÄRZ"_cp,  "APRIL",   "MAI",      "JUNI",
    "JULI",      "AUGUST",   "SEPTEMBER", "OKTOBER", "NOVEMBER", "DEZEMBER",
};

constexpr int kPromptRow = 12;
constexpr int kPromptColumn = 26;
constexpr std::string_view kPrompt = "Monat (1-12) eingeben : ";

}  // namespace

// `month` must be 1 to 12; the index is not checked here.
std::string_view monthNameOf(int month) { return kMonthNames[month - 1]; }

bool askMonth(RunState& state) {
  console::Console& console = state.console;
  for (;;) {
    console.setCursor(kPromptRow, kPromptColumn);
    state.monthAnswer = console.readLine(kPrompt);
    if (state.monthAnswer.empty()) return false;
    double value = console::numberValue(state.monthAnswer);
    // Checked before rounding down: 3.7 becomes 3, "MÄRZ", but 12.5 and 0.9 are refused. A refusal
    // leaves monthName at the last accepted month.
    if (value > 12 || value < 1) {
      console.writeLineAt(kPromptRow, 48, std::string(19, ' '));
      continue;
    }
    console.writeLineAt(kPromptRow, kPromptColumn, std::string(35, ' '));
    state.monthName = std::string(monthNameOf(static_cast<int>(std::floor(value))));
    return true;
  }
}

}  // namespace shell
