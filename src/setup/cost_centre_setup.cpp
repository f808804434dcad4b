#include "setup/cost_centre_setup.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/number_text.h"
#include "setup/short_name_entry.h"
#include "ui/error_trap.h"
#include "ui/screen_colours.h"
#include "ui/yes_answer.h"

namespace setup {

namespace {

constexpr std::string_view kTitle = " Aufteilung der Betriebausgaben ";
constexpr std::string_view kEndHint = "  * : E n d e  ";
constexpr std::string_view kPlaceholder = "..............";
constexpr std::string_view kConfirmPrompt = "Alles richtig      (J/N) ";
constexpr std::string_view kSavePrompt = "Aufzeichnen         (J/N) ";
constexpr std::string_view kEndMark = "*";
// White on red: the one question that writes the files.
constexpr screen::Color kSavePromptColor{15, 4};
constexpr int kSlotsPerPage = 8;
constexpr int kQuestionRow = 22;
// Blanks that erase a refused heading: more than its 14 places, since the
// typed text may run past them.
constexpr int kRefusedNewBlanks = 20;
constexpr int kRefusedCorrectionBlanks = 16;
constexpr int kReplacedBlanks = 19;

struct Place {
  int row;
  int column;
};

/// Slots 1 to 4 stand in the upper band, 5 to 8 in the lower one, 20
/// columns apart.
Place labelPosition(int slot) {
  return {slot <= 4 ? 10 : 16, 10 + 20 * ((slot - 1) % 4)};
}

/// `line` is 1 to 3.
Place slotPosition(int centre, int line) {
  int slot = (centre - 1) % kSlotsPerPage + 1;
  return {(slot <= 4 ? 11 : 17) + line, 3 + 20 * ((slot - 1) % 4)};
}

struct Page {
  int first;
  int last;
};

void writeAtPlace(screen::Console &console, Place place,
                  std::string_view text) {
  console.writeAt(place.row, place.column, text);
}

std::string readAtPlace(screen::Console &console, Place place) {
  console.setCursor(place.row, place.column);
  return console.readLine();
}

void loadHeadings(ui::RunState &state) {
  ui::runPlannedStep(state, ui::ErrorContext::kSetupHeadings, [&state] {
    state.centres.loadHeadingsToEnd(state.diskette);
  });
}

void drawPage(screen::Console &console, const Page &page) {
  console.clearScreen();
  ui::setColor(console, ui::kHighlightColor);
  console.writeAt(3, 22, kTitle);
  ui::setColor(console, ui::kTitleColor);
  console.writeAt(5, 30, kEndHint);
  ui::setColor(console, ui::kTextColor);
  for (int slot = 1; slot <= kSlotsPerPage; ++slot) {
    Place label = labelPosition(slot);
    console.writeAt(label.row, label.column,
                    base::numberItem(page.first + slot - 1));
  }
}

void showCentres(screen::Console &console, const books::CostCentreTable &table,
                 const Page &page, int lastShown) {
  for (int n = page.first; n <= page.last; ++n) {
    for (int line = 1; line <= books::kHeadingLines; ++line) {
      writeAtPlace(console, slotPosition(n, line),
                   n <= lastShown
                       ? std::string_view(table.centre(n).headingLine[line - 1])
                       : kPlaceholder);
    }
  }
}

std::string readNewHeading(screen::Console &console, Place place) {
  for (;;) {
    std::string text = readAtPlace(console, place);
    if (text.size() <= books::kMaxHeadingLength) {
      writeAtPlace(console, place, std::string(books::kMaxHeadingLength, ' '));
      writeAtPlace(console, place, text);
      return text;
    }
    writeAtPlace(console, place, std::string(kRefusedNewBlanks, ' '));
    writeAtPlace(console, place, kPlaceholder);
  }
}

/// Input into the free slots after `lastShown`; "*" as a first heading
/// line sets the end mark. Returns the last cost centre filled.
int enterNewCentres(ui::RunState &state, const Page &page, int lastShown,
                    bool &endMark) {
  for (int n = lastShown + 1; n <= page.last; ++n) {
    for (int line = 1; line <= books::kHeadingLines; ++line) {
      std::string text = readNewHeading(state.console, slotPosition(n, line));
      state.centres.centre(n).headingLine[line - 1] = text;
      if (line == 1 && text == kEndMark) {
        endMark = true;
        return n - 1;
      }
    }
  }
  return page.last;
}

bool confirmed(screen::Console &console) {
  ui::setColor(console, ui::kTextColor);
  console.setCursor(kQuestionRow, 1);
  bool yes = ui::isYes(console.readLine(kConfirmPrompt));
  ui::setColor(console, ui::kTextColor);
  return yes;
}

/// Every line of the page once more; Enter alone keeps a line.
void correctPage(ui::RunState &state, const Page &page, int lastEntered) {
  screen::Console &console = state.console;
  for (int n = page.first; n <= lastEntered; ++n) {
    for (int line = 1; line <= books::kHeadingLines; ++line) {
      Place place = slotPosition(n, line);
      std::string text = readAtPlace(console, place);
      while (text.size() > books::kMaxHeadingLength) {
        writeAtPlace(console, place,
                     std::string(kRefusedCorrectionBlanks, ' '));
        text = readAtPlace(console, place);
      }
      if (text.empty()) continue;
      state.centres.centre(n).headingLine[line - 1] = text;
      writeAtPlace(console, place, std::string(kReplacedBlanks, ' '));
      writeAtPlace(console, place, text);
    }
  }
}

/// Shows, extends and corrects one page; returns its last cost centre.
int runPage(ui::RunState &state, int pageNumber, bool &endMark) {
  Page page{kSlotsPerPage * (pageNumber - 1) + 1, kSlotsPerPage * pageNumber};
  int count = state.centres.centreCount;
  int lastShown = pageNumber == 1
                      ? std::min(count, kSlotsPerPage)
                      : (count > kSlotsPerPage ? count : kSlotsPerPage);
  drawPage(state.console, page);
  showCentres(state.console, state.centres, page, lastShown);
  int lastEntered = enterNewCentres(state, page, lastShown, endMark);
  while (!confirmed(state.console)) correctPage(state, page, lastEntered);
  ui::setColor(state.console, ui::kTextColor);
  return lastEntered;
}

/// The count and the headings change together; see saveCountAndHeadings.
void saveCentres(ui::RunState &state) {
  state.centres.saveCountAndHeadings(state.diskette,
                                     state.console.backend().now());
}

}  // namespace

void setUpCostCentres(ui::RunState &state) {
  screen::Console &console = state.console;
  loadHeadings(state);
  bool endMark = false;
  int lastEntered = runPage(state, 1, endMark);
  if (!endMark) lastEntered = runPage(state, 2, endMark);
  ui::setColor(console, kSavePromptColor);
  console.setCursor(kQuestionRow, 1);
  bool save = ui::isYes(console.readLine(kSavePrompt));
  ui::setColor(console, ui::kTextColor);
  // The count follows the pages even when nothing is saved; the files, and
  // so the next setup, keep the old table.
  state.centres.centreCount = lastEntered;
  if (!save) return;
  saveCentres(state);
  enterShortNames(state);
}

}  // namespace setup
