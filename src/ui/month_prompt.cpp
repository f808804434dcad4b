#include "ui/month_prompt.h"

#include <cmath>

#include "base/number_text.h"
#include "books/month_journal.h"

namespace ui {
namespace {

constexpr int kPromptRow = 12;
constexpr int kPromptColumn = 26;
constexpr std::string_view kPrompt = "Monat (1-12) eingeben : ";
// A refusal blanks the prompt's closing ": " and the first 17 characters
// of the answer; an accepted answer blanks the whole prompt line.
constexpr int kRefusalColumn = 48;
constexpr int kRefusalBlanks = 19;
constexpr int kAcceptedBlanks = 35;

}  // namespace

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
        std::string(books::monthNameOf(static_cast<int>(std::floor(value))));
    return true;
  }
}

}  // namespace ui
