/*
 * Closes the files, shows the closing screen, sends the printer its last line and turns the result
 * into an exit status. runEndOfWork makes one pass and lets failures through, while endTheWork
 * repeats the pass until it succeeds, the trap decides otherwise or a key is pressed. The files
 * are closed first, so a printer failure finds that step done.
 */
#include "menu/end_of_work.h"

#include <string>

#include "base/cp437.h"
#include "printer/printer.h"
#include "ui/error_trap.h"
#include "ui/message_box.h"
#include "ui/screen_colours.h"

namespace menu {
using namespace base::literals;

namespace {

constexpr int kClosingColumn = 7;

void drawClosingScreen(screen::Console& console) {
  console.clearScreen();
  ui::setColor(console, ui::kTextColor);
  console.writeLineAt(3, kClosingColumn,
                      "                 ╔═══════════════════════════════╗"_cp);
  ui::setColor(console, ui::kTitleColor);
  // The frame's other rows start at column 7 with 17 blanks, so their corners also stand at column
  // 24.
  console.writeLineAt(4, 24, "║  E N D E  D E R  A R B E I T  ║"_cp);
  ui::setColor(console, ui::kTextColor);
  console.writeLineAt(5, kClosingColumn,
                      "                 ╚═══════════════════════════════╝"_cp);
  console.writeLineAt(10, kClosingColumn,
                      "                 Beide    DISKETTEN   herausnehmen");
  console.writeLineAt(11, kClosingColumn,
                      "                 ═════════════════════════════════"_cp);
  constexpr std::string_view kRule =
      "                    ───────────────────────────"_cp;
  console.writeLineAt(15, kClosingColumn,
                      "                    R E C H N E R    ABSCHALTEN");
  console.writeLineAt(16, kClosingColumn, kRule);
  console.writeLineAt(18, kClosingColumn,
                      "                    D R U C K E R    ABSCHALTEN");
  console.writeLineAt(19, kClosingColumn, kRule);
}

}  // namespace

void runEndOfWork(ui::RunState& state) {
  state.diskette.closeAllFiles();
  drawClosingScreen(state.console);
  state.printer.setPrinterWidth(80);
  state.printer.printLine(std::string(1, printer::kDoubleWidth));
  state.printer.endJob("end");
  // Reached only when the printer took the line; a failure goes straight to the caller without the
  // pause.
  state.console.pause(ui::kShortPause);
  state.console.clearScreen();
}

std::optional<int> endTheWork(ui::RunState& state) {
  for (;;) {
    try {
      runEndOfWork(state);
      return kExitNormal;
    } catch (const base::DeviceError& error) {
      if (ui::handleTrap(state, error) != ui::TrapOutcome::kEndOfWork) {
        return std::nullopt;
      }
      // The key is polled, not waited for: without one the loop makes another full pass.
      if (!state.console.pollKey().empty()) {
        state.console.clearScreen();
        return kExitPrinterNeverReady;
      }
    }
  }
}

}  // namespace menu
