// Menu choice 4: a month's journal on the printer, condensed, 135 columns.
// The dialogue asks for the month and the first sheet's number; the
// printout itself is printJournalJob (journal_print_job.h). Failures throw
// DeviceError for the main loop's trap, with the error context kJournalPrint
// set before the month file is opened.
#pragma once

#include "ui/run_state.h"

namespace printouts {

void printJournal(ui::RunState& state);

}  // namespace printouts
