// The month prompt that every dialogue working on one month begins with.
// It writes on row 12 only, in the caller's colour, and leaves the typed
// answer and the chosen month's name in the RunState.
#pragma once

#include <string>
#include <string_view>

#include "ui/run_state.h"

namespace ui {

/// Asks "Monat (1-12) eingeben : " at 12, 26 until the answer is empty or
/// its number value lies from 1 to 12 (fractions rounded down); refusals
/// are erased silently. Returns true when a month was chosen; false after
/// Enter alone, which leaves the month name as it was.
bool askMonth(RunState& state);

}  // namespace ui
