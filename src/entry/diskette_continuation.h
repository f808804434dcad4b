// Continuing a full month on a fresh data diskette. When the month file
// has taken its last booking record, journal entry asks the operator to
// change the diskette and starts the month anew there: the three
// cost-centre files are copied, then the month file is saved in one step
// with its header (the month's totals so far, next record 3) and, as
// record 2, the balance carried over as a receipt "übertrag - Disk".
//
// The change log (books/change_log.h) goes with it: the full diskette's
// log ends in a change entry, whose digest the note carries, and the fresh
// diskette's log takes over from that digest before anything is written
// there; the cost-centre files and the new month file are logged as they
// are saved.
//
// A diskette whose month file already holds bookings (the full one itself,
// when the operator did not change it, or any other) is never rewritten:
// the operator is told and asked again, and "E" leaves with nothing
// written. Device failures throw DeviceError; a missing heading file on the
// full diskette is no failure.
//
// Before the operator is asked for the fresh diskette, everything the
// change writes there is kept in a note beside the drive
// (DisketteChangeNote); it goes when the change is done or left with "E".
// A change cut off in between (a kill, a power cut, a device failure) is
// finished from the note the next time journal entry opens the month on
// a drive where the month holds nothing: the fresh diskette.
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

/// For journal entry, once the month is chosen and before anything of the
/// drive is read: when a change of state.monthName was cut short and the
/// drive holds the fresh diskette of it (the month file holds nothing),
/// writes the cost-centre files and the month file of the change from its
/// note, drops the note and returns true. A note whose month begins with
/// its carry-over (the change was done) is dropped; a drive where the
/// month holds bookings (the full diskette) is left as it is, and so is
/// the note. Device failures throw DeviceError and keep the note.
/// Requires: all files closed.
bool finishCutShortChange(ui::RunState &state);

/// Says on the entry screen's free bottom row that the change of
/// `monthName` was finished; leaves the colour ui::kTextColor.
void writeChangeFinished(screen::Console &console, std::string_view monthName);

}  // namespace entry
