// The small "FEHLERMELDUNG" frame in the lower right corner (rows 20 to
// 23, columns 38 to 79) that explains a refused answer. The caller writes
// its message into row 22, between columns 40 and 77, in 14 on 0.
#pragma once

#include "screen/console.h"

namespace ui {

/// Draws the frame and its heading; leaves the colour 14 on 0.
void showErrorFrame(screen::Console& console);
/// Blanks the frame's area in the current colour.
void clearErrorFrame(screen::Console& console);

}  // namespace ui
