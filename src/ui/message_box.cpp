#include "ui/message_box.h"

#include <string>

#include "base/cp437.h"

namespace ui {
using namespace base::literals;

void showMessageBox(screen::Console& console) {
  console.setColor(14, 1);
  for (int row = kMessageBoxFirstRow; row <= kMessageBoxLastRow; ++row) {
    console.writeLineAt(row, kMessageBoxColumn,
                        std::string(kMessageBoxWidth, ' '));
  }
  console.setColor(14, 0);
}

void showMessage(screen::Console& console, std::string_view text, int row,
                 int column, int pause) {
  showMessageBox(console);
  console.setColor(14, 4);
  console.writeLineAt(row, column, text);
  console.setColor(14, 0);
  console.pause(pause);
}

void showCentredMessage(screen::Console& console, std::string_view text,
                        int pause) {
  int free = kMessageBoxWidth - static_cast<int>(text.size());
  showMessage(console, text, kMessageRow,
              kMessageBoxColumn + (free > 0 ? free / 2 : 0), pause);
}

void showNoEntriesNotice(RunState& state) {
  screen::Console& console = state.console;
  showMessageBox(console);
  console.setColor(14, 4);
  console.writeAt(14, 27, "IM MONAT ");
  console.setColor(30, 1);
  console.writeText(state.monthName);
  console.setColor(14, 4);
  console.writeLine(" SIND");
  console.writeLineAt(15, 23, "NOCH KEINE BEWEGUNGEN ERFASST");
  console.setCursor(20, 40);
  console.pause(kLongPause);
  console.setColor(14, 0);
}

}  // namespace ui
