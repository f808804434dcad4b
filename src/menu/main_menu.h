// The main menu: the hub and the main loop. It draws itself from an empty
// screen, takes one key 0 to 6 without Enter, runs the chosen dialogue like
// a subroutine and, when it returns or the error trap resumes here, draws
// itself again. Every DeviceError that no dialogue step planned for ends
// here, in the trap.
#pragma once

#include <array>
#include <string_view>

#include "ui/run_state.h"

namespace menu {

/// What a menu choice runs, and the label its print job ends with (the PDF
/// printer names its file after it).
struct MenuDialogue {
  void (*run)(ui::RunState&);
  std::string_view jobLabel;
};
/// Indexed by the choice; choice 0, the end of work, runs nothing of it.
using MenuDialogues = std::array<MenuDialogue, 7>;

/// The program's six dialogues behind choices 1 to 6.
const MenuDialogues& menuDialogues();

void drawMainMenu(screen::Console& console);

/// Polls until a key from "0" to "6" arrives and echoes it with
/// "    BITTE WARTEN"; returns the digit 0 to 6.
int readMenuChoice(screen::Console& console);

/// Runs the menu until the end of work has run; returns the exit status.
/// A dialogue's failure that it did not plan for goes to the error trap,
/// as does one in ending its print job; then the menu or the end of work
/// follows as the trap decides.
int runMainMenu(ui::RunState& state,
                const MenuDialogues& dialogues = menuDialogues());

}  // namespace menu
