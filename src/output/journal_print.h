// Menu choice 4: a month's journal on the printer, condensed, 135 columns.
#pragma once

#include "shell/run_state.h"

namespace output {

void printJournal(shell::RunState& state);

}  // namespace output
