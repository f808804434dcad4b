/*
 * Closes the files, shows the closing screen, finishes the print job and reports an exit code to
 * the caller. A DeviceError from any of these steps goes to the trap, whose outcome decides
 * between returning to the caller without an exit code and another attempt. Each attempt runs the
 * whole sequence again from closing the files.
 */
#include "shell/end_of_work.h"

#include <string>

#include "console/cp437.h"
#include "console/printer.h"
#include "shell/error_trap.h"
#include "shell/message_box.h"

namespace shell {
using namespace console::literals;

namespace {

constexpr int kClosingColumn = 7;

void drawClosingScreen(console::Console& console) {
  console.clearScreen();
  console.setColor(14, 0);
  console.writeLineAt(3, kClosingColumn,
                      "                 ╔═══════════════════════════════╗"_cp);
  console.setColor(14, 4);
  // Starts at column 24 because the rows above and below begin at 7 with 17 blanks (7 + 17 = 24).
  // Leaving those blanks out keeps background 4 inside the frame.
  console.writeLineAt(4, 24, "║  E N D E  D E R  A R B E I T  ║"_cp);
  console.setColor(14, 0);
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

void runEndOfWork(RunState& state) {
  // The files are closed before the screen asks for the diskettes to be taken out.
  state.diskette.closeAllFiles();
  drawClosingScreen(state.console);
  state.printer.setPrinterWidth(80);
  state.printer.printLine(std::string(1, console::kDoubleWidth));
  state.printer.endJob("end");
  state.console.pause(kShortPause);
  state.console.clearScreen();
}

std::optional<int> endTheWork(RunState& state) {
  for (;;) {
    try {
      runEndOfWork(state);
      return kExitNormal;
    } catch (const console::DeviceError& error) {
      if (handleTrap(state, error) != TrapOutcome::kEndOfWork) {
        return std::nullopt;
      }
      // A key already typed ends the attempts with the printer's exit code; with none waiting, the
      // loop tries again.
      if (!state.console.pollKey().empty()) {
        state.console.clearScreen();
        return kExitPrinterNeverReady;
      }
    }
  }
}

}  // namespace shell
