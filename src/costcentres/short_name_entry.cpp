/*
 * Asks at the console for the short name of each cost centre and writes the names to the
 * short-name file. enterShortNames first loads the names there are, then opens the file for output
 * and, centre by centre, draws the screen, asks and writes one line. askShortName changes the
 * centre inside state.centres, so the new names stay in the run's state as well.
 */
#include "costcentres/short_name_entry.h"

#include <string>
#include <string_view>

#include "console/cp437.h"
#include "console/number_text.h"
#include "journal/error_frame.h"
#include "shell/error_trap.h"

namespace costcentres {
using namespace console::literals;

namespace {

constexpr std::string_view kTitle = "Anlage der Kurzbezeichnung";
constexpr std::string_view kCentreLabel = "Kostenstelle";
constexpr std::string_view kShortNameLabel = "Kurzbezeichnung:";
constexpr std::string_view kTooLong = " Kurzbezeichnung höchstens 6-stellig"_cp;
constexpr int kShortNameContext = 6;
constexpr int kShortNameRow = 17;
// The label begins in column 30 and is 16 characters long, so the name after it begins in column
// 46.
constexpr int kShortNameColumn = 46;
constexpr int kShortNameBlanks = 18;

void loadShortNames(shell::RunState &state) {
  shell::runPlannedStep(state, kShortNameContext, [&state] {
    state.centres.loadShortNamesToEnd(state.diskette);
  });
}

void drawCentre(console::Console &console, const CostCentre &centre,
                int number) {
  console.setColor(14, 0);
  console.clearScreen();
  console.setColor(14, 1);
  console.writeLineAt(4, 25, kTitle);
  console.setColor(14, 0);
  console.writeLineAt(10, 30,
                      std::string(kCentreLabel) + console::numberItem(number));
  for (int line = 0; line < kHeadingLines; ++line) {
    console.writeLineAt(12 + line, 30, centre.headingLine[line]);
  }
  console.setColor(14, 4);
  console.writeLineAt(kShortNameRow, 30,
                      std::string(kShortNameLabel) + centre.shortName);
  console.setColor(14, 0);
}

// The too-long text stays the short name until a valid one is typed, so
// Enter alone brings the message again.
void askShortName(console::Console &console, CostCentre &centre) {
  for (;;) {
    console.setCursor(kShortNameRow, kShortNameColumn);
    std::string answer = console.readLine();
    // An empty answer keeps the name shown, so Enter alone passes over a centre whose name is
    // short enough.
    if (!answer.empty()) centre.shortName = answer;
    if (centre.shortName.size() <= kMaxShortNameLength) return;
    journal::showErrorFrame(console);
    console.writeLineAt(22, 42, kTooLong);
    // Clears columns 46 to 63 for the next answer.
    console.writeLineAt(kShortNameRow, kShortNameColumn,
                        std::string(kShortNameBlanks, ' '));
  }
}

}  // namespace

void enterShortNames(shell::RunState &state) {
  loadShortNames(state);
  console::DataDiskette &diskette = state.diskette;
  // Comes after the load, because mode 'O' begins the same file anew.
  diskette.openSequential(kCentreFileNumber, 'O', shortNameFileName());
  for (int n = 1; n <= state.centres.centreCount; ++n) {
    CostCentre &centre = state.centres.centre(n);
    drawCentre(state.console, centre, n);
    askShortName(state.console, centre);
    // Written even when the name is empty, so that line n belongs to centre n.
    diskette.writeTextLine(kCentreFileNumber, centre.shortName);
  }
  diskette.closeFile(kCentreFileNumber);
}

}  // namespace costcentres
