// The main menu: the hub and the main loop. It draws itself from an empty
// screen, takes one key 0 to 6 without Enter, runs the chosen dialogue like
// a subroutine and, when it returns or the error trap resumes here, draws
// itself again. Every DeviceError that no dialogue step planned for ends
// here, in the trap.
#pragma once

#include "ui/run_state.h"

namespace menu {

void drawMainMenu(screen::Console& console);

/// Polls until a key from "0" to "6" arrives and echoes it with
/// "    BITTE WARTEN"; returns the digit 0 to 6.
int readMenuChoice(screen::Console& console);

/// Runs the menu until the end of work has run; returns the exit status.
int runMainMenu(ui::RunState& state);

}  // namespace menu
