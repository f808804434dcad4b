// The printed journal of one month without any screen: the page header
// with the month name and page number, one line per booking, a carry-over
// block at the foot of every full sheet, and the end block with the column
// totals, the net turnover and the balance, then a form feed. 72 counted
// lines per sheet (52 bookings on the first, 51 on later ones), no form
// feed between sheets. Print columns count from 1; control bytes 14 and 15
// take no column, as the printer counts them.
//
// Used by the dialogue of menu choice 4 and by anything else that prints a
// month's journal. Failures throw DeviceError (27 from the printer, the
// diskette's codes from the month file); what was printed stays printed.
#pragma once

#include <string_view>

#include "printer/printer.h"
#include "ui/run_state.h"

namespace printouts {

/// Sets the error context kJournalPrint, names the print job "Kassajournal
/// <month>", opens the month file of `monthName` for reading and prints every
/// booking, the first sheet numbered `firstPage`. Returns false when the month
/// has no bookings: nothing is printed and all files are closed. Leaves all
/// files closed and the printer in condensed print.
/// Requires: startCondensedPrint (condensed_print.h) in the same job.
bool printJournalJob(ui::RunState &state, std::string_view monthName,
                     double firstPage);

}  // namespace printouts
