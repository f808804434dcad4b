/*
 * Runs the program's main loop: it draws the menu, polls for a digit, runs the dialogue at that
 * place of the table and starts again, until the end of work yields an exit status. A device
 * failure in a dialogue is caught around that dialogue and becomes an outcome, which sends the
 * loop to the menu or to the end of work. The dialogues all work on the one run state handed in.
 */
#include "menu/main_menu.h"

#include <array>
#include <optional>
#include <string_view>

#include "base/cp437.h"
#include "entry/journal_entry.h"
#include "listing/journal_screen.h"
#include "menu/end_of_work.h"
#include "menu/month_deletion.h"
#include "printouts/distribution_print.h"
#include "printouts/journal_print.h"
#include "setup/cost_centre_setup.h"
#include "ui/error_trap.h"
#include "ui/screen_colours.h"

namespace menu {
using namespace base::literals;

namespace {

constexpr int kBoxColumn = 12;

struct MenuLine {
  int row;
  std::string_view text;
};

constexpr std::string_view kFrameTop =
    "▌╔═══════════════════════════════════════════════════╗▐"_cp;
constexpr std::string_view kFrameEmpty =
    "▌║                                                   ║▐"_cp;
constexpr std::string_view kFrameBottom =
    "▌╚═══════════════════════════════════════════════════╝▐"_cp;

constexpr std::array kMenuBox = {
    MenuLine{5, kFrameTop},
    MenuLine{6, kFrameEmpty},
    MenuLine{7, "▌║                 K A S S A B U C H                 ║▐"_cp},
    MenuLine{8, kFrameEmpty},
    MenuLine{9, "▌║          H a u p t m e n ü   Ver.2.0 /QUADEX      ║▐"_cp},
    MenuLine{10, kFrameEmpty},
    MenuLine{11, "▌║      1.....Anlage der Ausgabestellen              ║▐"_cp},
    MenuLine{12, "▌║      2.....Journaleingabe                         ║▐"_cp},
    MenuLine{13, "▌║      3.....Ausgabe des Journals                   ║▐"_cp},
    MenuLine{14, "▌║      4.....Ausdruck des Journals                  ║▐"_cp},
    MenuLine{15, "▌║      5.....Ausdruck des Verteilers                ║▐"_cp},
    MenuLine{16, "▌║      6.....Löschen                                ║▐"_cp},
    MenuLine{17, "▌║      0.....ENDE                                   ║▐"_cp},
    MenuLine{18, kFrameEmpty},
    MenuLine{19, kFrameBottom},
};

// The place in the table is the digit typed, so the order must follow the lines of kMenuBox: 3 is
// "Ausgabe des Journals" there and showJournal here. The null entry keeps place 0 filled.
constexpr MenuDialogues kDialogues = {{
    {nullptr, "end"},
    {setup::setUpCostCentres, "setup"},
    {entry::runJournalEntry, "entry"},
    {listing::showJournal, "screen"},
    {printouts::printJournal, "journal"},
    {printouts::printDistribution, "distribution"},
    {deleteMonth, "delete"},
}};

/// Runs one dialogue and ends its print job; says whether the work goes on
/// at the menu or at the end of work.
ui::TrapOutcome runDialogue(ui::RunState& state, const MenuDialogue& dialogue) {
  try {
    dialogue.run(state);
    // Inside the try block, so a failure in ending the job reaches the trap like one of the
    // dialogue itself.
    state.printer.endJob(dialogue.jobLabel);
    return ui::TrapOutcome::kMainMenu;
  } catch (const base::DeviceError& error) {
    ui::TrapOutcome outcome = ui::handleTrap(state, error);
    try {
      // A failed dialogue may have left its print job open, so it is ended here too. If that fails
      // as well, the trap is asked again and its later outcome replaces the first.
      state.printer.endJob(dialogue.jobLabel);
    } catch (const base::DeviceError& late) {
      outcome = ui::handleTrap(state, late);
    }
    return outcome;
  }
}

}  // namespace

const MenuDialogues& menuDialogues() { return kDialogues; }

void drawMainMenu(screen::Console& console) {
  console.clearScreen();
  ui::setColor(console, ui::kHighlightColor);
  console.writeLineAt(1, 70, console.currentDate());
  ui::setColor(console, ui::kFrameColor, ui::kBlackBorder);
  for (const MenuLine& line : kMenuBox) {
    console.writeLineAt(line.row, kBoxColumn, line.text);
  }
  ui::setColor(console, ui::kTextColor);
}

int readMenuChoice(screen::Console& console) {
  for (;;) {
    // Written again after each refused key; the trailing blanks cover the input place at column
    // 33.
    console.writeLineAt(21, kBoxColumn, "Zahl eingeben :          ");
    std::string key;
    while (key.empty()) {
      console.setCursor(21, 33);
      key = console.pollKey();
    }
    // A key without a character begins with byte 0 and sorts below "0".
    if (key > "6" || key < "0") continue;
    console.writeLineAt(21, 33, key + "    BITTE WARTEN");
    // The test above leaves only a first character from "0" to "6", so the result fits the seven
    // places of the table: "5" gives 5.
    return key[0] - '0';
  }
}

// A table passed in needs a function at places 1 to 6, as none is tested for null.
int runMainMenu(ui::RunState& state, const MenuDialogues& dialogues) {
  for (;;) {
    drawMainMenu(state.console);
    int choice = readMenuChoice(state.console);
    // Choice 0 is decided before runDialogue is called, which would otherwise call the null
    // function at place 0. A dialogue whose trap outcome is kEndOfWork goes on exactly as choice 0
    // does.
    bool ending = choice == 0 || runDialogue(state, dialogues[choice]) ==
                                     ui::TrapOutcome::kEndOfWork;
    if (!ending) continue;
    // A failure at the end of work other than the printer's resumes here.
    if (std::optional<int> status = endTheWork(state)) return *status;
  }
}

}  // namespace menu
