/*
 * Draws and blanks a four-row box at one fixed place on the console. Both functions walk the same
 * rows from the same origin, so a change to the constants moves drawing and clearing together;
 * only the heading has its own coordinates.
 */
#include "ui/error_frame.h"

#include <array>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "ui/screen_colours.h"

namespace ui {
using namespace base::literals;

namespace {

constexpr int kFirstRow = 20;
constexpr int kColumn = 38;
// Two edge characters on each side and 38 cells between them: 38 + 42 - 1 gives 79, the last
// column.
constexpr int kWidth = 42;

constexpr std::string_view kInner =
    "▌│                                      │▐"_cp;
constexpr std::array<std::string_view, 4> kFrame = {
    "▌┌──────────────────────────────────────┐▐"_cp,
    kInner,
    kInner,
    "▌└──────────────────────────────────────┘▐"_cp,
};

}  // namespace

void showErrorFrame(screen::Console& console) {
  setColor(console, kFrameColor);
  for (int i = 0; i < 4; ++i) {
    console.writeLineAt(kFirstRow + i, kColumn, kFrame[i]);
  }
  setColor(console, kAlertColor);
  // Row 21 is the first inner row. The 13 letters fill columns 52 to 64, about the middle of 40 to
  // 77.
  console.writeAt(21, 52, "FEHLERMELDUNG");
  setColor(console, kTextColor);
}

void clearErrorFrame(screen::Console& console) {
  for (int i = 0; i < 4; ++i) {
    console.writeLineAt(kFirstRow + i, kColumn, std::string(kWidth, ' '));
  }
}

}  // namespace ui
