#include "ui/message_box.h"

#include <string>

#include "base/cp437.h"

namespace ui {
using namespace base::literals;

namespace {
constexpr int kBoxFirstRow = 13;
constexpr int kBoxLastRow = 16;
constexpr int kBoxColumn = 16;
constexpr int kBoxWidth = 46;
}  // namespace

void showMessageBox(screen::Console& console) {
  console.setColor(14, 1);
  for (int row = kBoxFirstRow; row <= kBoxLastRow; ++row) {
    console.writeLineAt(row, kBoxColumn, std::string(kBoxWidth, ' '));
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
