// Continuing a full month on a fresh data diskette. When the month file
// has taken its last booking record, journal entry asks the operator to
// change the diskette and starts the month anew there: the three
// cost-centre files are copied, then the month file is saved in one step
// with its header (the month's totals so far, next record 3) and, as
// record 2, the balance carried over as a receipt "übertrag - Disk".
//
// A diskette whose month file already holds bookings (the full one itself,
// when the operator did not change it, or any other) is never rewritten:
// the operator is told and asked again, and "E" leaves with nothing
// written. Device failures throw DeviceError; a missing heading file on the
// full diskette is no failure.
#pragma once

#include <string>

#include "books/vat.h"
#include "ui/run_state.h"

namespace entry {

/// What journal entry hands over from the full diskette.
struct CarryOver {
  /// The month's totals, kept in the new header; their difference is
  /// booked as the carry-over receipt.
  books::RunningTotals totals;
  /// The date of the last booking entered (its first 8 characters go into
  /// the carry-over booking).
  std::string date;
};

/// Requires: all files closed; state.monthName names the full month and
/// state.centres holds the count and short names journal entry used.
void continueOnNewDiskette(ui::RunState &state, const CarryOver &carryOver);

}  // namespace entry
