// Menu choice 3: a month's journal on the screen, page by page.
#pragma once

#include "shell/run_state.h"

namespace output {

void showJournal(shell::RunState& state);

}  // namespace output
