/*
 * Paints messages over a blanked box and holds them on the screen for a pause. The functions build
 * on one another: showCentredMessage works out a column for showMessage, which blanks the box
 * before it writes. Each of them leaves kTextColor set for its caller.
 */
#include "ui/message_box.h"

#include <string>

#include "base/cp437.h"
#include "ui/screen_colours.h"

namespace ui {
using namespace base::literals;

void showMessageBox(screen::Console& console) {
  setColor(console, kMessageBoxColor);
  for (int row = kMessageBoxFirstRow; row <= kMessageBoxLastRow; ++row) {
    console.writeLineAt(row, kMessageBoxColumn,
                        std::string(kMessageBoxWidth, ' '));
  }
  setColor(console, kTextColor);
}

void showMessage(screen::Console& console, std::string_view text, int row,
                 int column, int pause) {
  showMessageBox(console);
  setColor(console, kMessageColor);
  console.writeLineAt(row, column, text);
  setColor(console, kTextColor);
  console.pause(pause);
}

void showCentredMessage(screen::Console& console, std::string_view text,
                        int pause) {
  // The cast keeps the difference signed, so a text wider than the box gives a negative number
  // instead of wrapping round. With 30 characters free is 16, and the text starts at column 16 + 8
  // = 24.
  int free = kMessageBoxWidth - static_cast<int>(text.size());
  showMessage(console, text, kMessageRow,
              kMessageBoxColumn + (free > 0 ? free / 2 : 0), pause);
}

void showNoEntriesNotice(RunState& state) {
  screen::Console& console = state.console;
  showMessageBox(console);
  setColor(console, kMessageColor);
  console.writeAt(14, 27, "IM MONAT ");
  setColor(console, kAlertColor);
  console.writeText(state.monthName);
  setColor(console, kMessageColor);
  console.writeLine(" SIND");
  console.writeLineAt(15, 23, "NOCH KEINE BEWEGUNGEN ERFASST");
  console.setCursor(20, 40);
  console.pause(kLongPause);
  setColor(console, kTextColor);
}

}  // namespace ui
