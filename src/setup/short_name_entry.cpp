/*
 * Walks through the cost centres in order, shows each with its headings and current short name,
 * takes a new name or keeps the old one, and writes the result as one line of the short-name file.
 * The names are changed directly in the table in RunState, so screen, file and change log draw on
 * the same values. Loading comes first, then the file stays open across all the dialogues until
 * the log entry is made and the file closed.
 */
#include "setup/short_name_entry.h"

#include <string>
#include <string_view>

#include "base/cp437.h"
#include "base/number_text.h"
#include "ui/error_frame.h"
#include "ui/error_trap.h"
#include "ui/screen_colours.h"

namespace setup {
using namespace base::literals;

namespace {

constexpr std::string_view kTitle = "Anlage der Kurzbezeichnung";
constexpr std::string_view kCentreLabel = "Kostenstelle";
constexpr std::string_view kShortNameLabel = "Kurzbezeichnung:";
constexpr std::string_view kTooLong = " Kurzbezeichnung höchstens 6-stellig"_cp;
constexpr int kShortNameRow = 17;
constexpr int kShortNameColumn = 46;
constexpr int kShortNameBlanks = 18;

void loadShortNames(ui::RunState &state) {
  ui::runPlannedStep(state, ui::ErrorContext::kSetupShortNames, [&state] {
    state.centres.loadShortNamesToEnd(state.diskette);
  });
}

void drawCentre(screen::Console &console, const books::CostCentre &centre,
                int number) {
  ui::setColor(console, ui::kTextColor);
  console.clearScreen();
  ui::setColor(console, ui::kHighlightColor);
  console.writeLineAt(4, 25, kTitle);
  ui::setColor(console, ui::kTextColor);
  console.writeLineAt(10, 30,
                      std::string(kCentreLabel) + base::numberItem(number));
  for (int line = 0; line < books::kHeadingLines; ++line) {
    console.writeLineAt(12 + line, 30, centre.headingLine[line]);
  }
  ui::setColor(console, ui::kTitleColor);
  // The label's 16 characters fill columns 30 to 45, so the current name begins at column 46,
  // exactly where askShortName sets the cursor.
  console.writeLineAt(kShortNameRow, 30,
                      std::string(kShortNameLabel) + centre.shortName);
  ui::setColor(console, ui::kTextColor);
}

// The too-long text stays the short name until a valid one is typed, so
// Enter alone brings the message again.
void askShortName(screen::Console &console, books::CostCentre &centre) {
  for (;;) {
    console.setCursor(kShortNameRow, kShortNameColumn);
    std::string answer = console.readLine();
    // An empty answer keeps the name already in the table. An empty name passes the length check
    // too, so a centre may stay without one.
    if (!answer.empty()) centre.shortName = answer;
    if (centre.shortName.size() <= books::kMaxShortNameLength) return;
    ui::showErrorFrame(console);
    console.writeLineAt(ui::kErrorFrameMessageRow, 42, kTooLong);
    console.writeLineAt(kShortNameRow, kShortNameColumn,
                        std::string(kShortNameBlanks, ' '));
  }
}

}  // namespace

void enterShortNames(ui::RunState &state) {
  // Must come before the loop: drawCentre shows the names loaded here, and Enter alone writes them
  // back unchanged.
  loadShortNames(state);
  diskette::DataDiskette &diskette = state.diskette;
  diskette.openSequential(books::kCentreFileNumber, 'O',
                          books::shortNameFileName());
  // With centreCount 0 no screen appears, and the file is closed without a line.
  for (int n = 1; n <= state.centres.centreCount; ++n) {
    books::CostCentre &centre = state.centres.centre(n);
    drawCentre(state.console, centre, n);
    askShortName(state.console, centre);
    diskette.writeTextLine(books::kCentreFileNumber, centre.shortName);
  }
  // The new names take their place at the close, so their entry comes
  // now, once every name is known.
  state.centres.logShortNames(diskette, state.console.backend().now());
  diskette.closeFile(books::kCentreFileNumber);
}

}  // namespace setup
