// The message box in the middle of the screen (rows 13 to 16, columns 16
// to 61, yellow on blue) that the error trap and the no-entries notice
// write into. Messages never wait for a key; they stay for a pause.
#pragma once

#include <string_view>

#include "ui/run_state.h"

namespace ui {

inline constexpr int kShortPause = 7000;
inline constexpr int kLongPause = 8000;

/// Where the box stands; every message goes into it.
inline constexpr int kMessageBoxFirstRow = 13;
inline constexpr int kMessageBoxLastRow = 16;
inline constexpr int kMessageBoxColumn = 16;
inline constexpr int kMessageBoxWidth = 46;
/// The row of a one-line message (the error trap's messages).
inline constexpr int kMessageRow = 15;

/// Draws the empty box and leaves the colour kTextColor.
void showMessageBox(screen::Console& console);

/// The box, then `text` in kMessageColor at `row`, `column`, then the pause.
void showMessage(screen::Console& console, std::string_view text, int row,
                 int column, int pause);

/// As showMessage, at kMessageRow, centred in the box (a text wider than
/// the box starts at its left edge).
void showCentredMessage(screen::Console& console, std::string_view text,
                        int pause);

/// "IM MONAT " + the blinking month name + " SIND" / "NOCH KEINE
/// BEWEGUNGEN ERFASST", then a pause of 8000; returns to the caller.
void showNoEntriesNotice(RunState& state);

}  // namespace ui
