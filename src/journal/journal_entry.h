// Menu choice 2: booking receipts and expenditures into a month's journal.
#pragma once

#include "shell/run_state.h"

namespace journal {

void runJournalEntry(shell::RunState& state);

}  // namespace journal
