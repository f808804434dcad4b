// The colours the screens share, named after what they mark. The screens
// are yellow text throughout: on black for the everyday text, on blue for
// what stands out, on red for frames and titles. A colour that one screen
// alone shows is named beside that screen. Values are screen::Color's
// palette: 0 black, 1 blue, 4 red, 14 yellow, 15 white, and 16 added to a
// foreground makes it blink.
#pragma once

#include "screen/console.h"

namespace ui {

/// The everyday text, the labels and the typed answers; every dialogue
/// returns to it when it has drawn something else.
inline constexpr screen::Color kTextColor{14, 0};
/// On blue, what stands out from the text: the date and time, the cost
/// centres of journal entry, the listing's column titles, hints, and the
/// titles of setup and deletion.
inline constexpr screen::Color kHighlightColor{14, 1};
/// The red boxes and frames: the password box, the menu, the entry frame,
/// the deletion's warning, the error frame.
inline constexpr screen::Color kFrameColor{14, 4};
/// On red, the title of a screen and the headings and labels beside it.
inline constexpr screen::Color kTitleColor{14, 4};
/// The message box's blue ground and the red lines of its messages.
inline constexpr screen::Color kMessageBoxColor{14, 1};
inline constexpr screen::Color kMessageColor{14, 4};
/// Blinking on blue, what must catch the eye: the error frame's heading
/// and the month that has no bookings.
inline constexpr screen::Color kAlertColor{30, 1};

/// The screen border that the start-up and the main menu set.
inline constexpr int kBlackBorder = 0;

inline void setColor(screen::Console& console, screen::Color color) {
  console.setColor(color.foreground, color.background);
}

inline void setColor(screen::Console& console, screen::Color color,
                     int border) {
  console.setColor(color.foreground, color.background, border);
}

}  // namespace ui
