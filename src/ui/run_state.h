// What lives for the whole run, handed by reference to every dialogue:
// the three devices, the error context of the trap, the month chosen last,
// the cost-centre table, the booking being entered and the VAT rates with
// the year they are taken for. There are no other mutable globals.
#pragma once

#include <string>

#include "books/cost_centre_table.h"
#include "books/vat_rates.h"
#include "diskette/data_diskette.h"
#include "printer/printer.h"
#include "screen/console.h"
#include "ui/booking_draft.h"
#include "ui/error_context.h"

namespace ui {

struct RunState {
  RunState(screen::Console& c, printer::Printer& p, diskette::DataDiskette& d)
      : console(c), printer(p), diskette(d) {}

  screen::Console& console;
  printer::Printer& printer;
  diskette::DataDiskette& diskette;

  /// Which planned failure the trap expects; set by dialogues right before
  /// such a step and never reset.
  ErrorContext errorContext = kStartContext;
  /// The text typed at the last month prompt (empty after Enter alone).
  std::string monthAnswer;
  /// The month chosen by the last accepted answer, code page 437
  /// ("MÄRZ"); empty until a month was chosen.
  std::string monthName;
  books::CostCentreTable centres;
  ui::BookingDraft draft;
  /// The number of VAT keys accepted since journal entry last started.
  int keyCount = 0;
  /// The rates of the VAT keys by period, and the year drive A: holds,
  /// whose months take them (the month files hold no year). Year 0 takes
  /// the rates that hold from the beginning.
  books::VatRates vatRates;
  int booksYear = 0;
};

}  // namespace ui
