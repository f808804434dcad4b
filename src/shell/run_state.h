// What lives for the whole run, handed by reference to every dialogue:
// the three devices, the error context of the trap, the month chosen last,
// the cost-centre table and the booking being entered. There are no other
// mutable globals.
#pragma once

#include <string>

#include "console/console.h"
#include "console/data_diskette.h"
#include "console/printer.h"
#include "costcentres/cost_centre_table.h"
#include "journal/booking_draft.h"

namespace shell {

struct RunState {
  RunState(console::Console& c, console::Printer& p, console::DataDiskette& d)
      : console(c), printer(p), diskette(d) {}

  console::Console& console;
  console::Printer& printer;
  console::DataDiskette& diskette;

  /// 0 to 7: which planned failure the trap expects; set by dialogues right
  /// before such a step and never reset.
  int errorContext = 0;
  /// The text typed at the last month prompt (empty after Enter alone).
  std::string monthAnswer;
  /// The month chosen by the last accepted answer, code page 437
  /// ("MÄRZ"); empty until a month was chosen.
  std::string monthName;
  costcentres::CostCentreTable centres;
  journal::BookingDraft draft;
  /// The number of VAT keys accepted since journal entry last started.
  int keyCount = 0;
};

}  // namespace shell
