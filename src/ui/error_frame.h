// The small "FEHLERMELDUNG" frame in the lower right corner (rows 20 to
// 23, columns 38 to 79) that explains a refused answer. The caller writes
// its message into kErrorFrameMessageRow, between columns 40 and 77, in
// kTextColor (screen_colours.h).
#pragma once

#include "screen/console.h"

namespace ui {

inline constexpr int kErrorFrameMessageRow = 22;

/// Draws the frame and its heading; leaves the colour kTextColor.
void showErrorFrame(screen::Console& console);
/// Blanks the frame's area in the current colour.
void clearErrorFrame(screen::Console& console);

}  // namespace ui
