// What a booking of the month file is: a receipt or an expenditure, the
// cost centre it is charged to, and whether it is the carry-over of a
// month continued on a fresh diskette.
//
// The kind field should hold "E" or "A", but a file the program did not
// write, or a damaged one, can hold anything there. The readers decide by
// the rules below, side by side because they differ on purpose: each keeps
// the figures its part of the program always showed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "books/month_journal.h"

namespace books {

/// Listing, printed journal, printed distribution, VAT report and exports:
/// only "E" is a receipt; a booking of any other kind is listed, summed
/// and charged as an expenditure, so screen, paper and exports agree.
inline bool isReceiptKind(std::string_view kind) { return kind == "E"; }
inline bool isReceipt(const JournalRecord &booking) {
  return isReceiptKind(booking.kind);
}

/// The month totals in the header, kept by journal entry: only "A" is an
/// expenditure, any other kind adds to the receipts. Journal entry only
/// writes "E" or "A"; the rule is the old program's, kept so that a header
/// continued from an old file sums as it always did.
inline bool addsToHeaderReceipts(std::string_view kind) { return kind != "A"; }

/// The cost centre an expenditure is charged to in the exports: the whole
/// number value of its allocation key from 1 to 99; nothing for a receipt,
/// the "*" mark or a blank key. An export names an account by the number,
/// so a key beyond the centres set up keeps its own account.
std::optional<int> costCentreOf(const JournalRecord &booking);
/// The same for an expenditure's allocation key alone.
std::optional<int> centreOfKey(std::string_view allocationKey);

/// The cost centre an expenditure is counted for in the printed
/// distribution: as costCentreOf, but only up to `maxCentre`, the columns
/// the distribution has; old files hold zeroed keys, and a larger key
/// would land outside the table.
std::optional<int> distributedCentreOf(const JournalRecord &booking,
                                       int maxCentre);

/// The booking that journal entry writes as record 2 of a month continued
/// on a fresh diskette: the cash brought forward, as a receipt. Everything
/// counts it as a receipt; the net turnover and the exports know it as
/// cash, not revenue.
inline constexpr std::string_view kCarryOverText = [] {
  using namespace base::literals;
  return "übertrag - Disk"_cp;
}();
inline constexpr std::string_view kCarryOverReceiptNo = [] {
  using namespace base::literals;
  return "übern"_cp;
}();
inline constexpr long kCarryOverRecord = kFirstBookingRecord;

/// The carry-over booking of `balance`, dated on the first eight
/// characters of `date`. Its assignment was never set by the old program
/// and stays zero bytes.
JournalRecord carryOverBooking(std::string_view date, double balance);

/// The same on the kind, text and receipt-number fields as the record
/// holds them, for a reader that does not decode the whole booking.
inline bool isCarryOverBooking(long recordNumber, std::string_view kind,
                               std::string_view text,
                               std::string_view receiptNo) {
  return recordNumber == kCarryOverRecord && isReceiptKind(kind) &&
         text == kCarryOverText && receiptNo == kCarryOverReceiptNo;
}
inline bool isCarryOverBooking(long recordNumber,
                               const JournalRecord &booking) {
  return isCarryOverBooking(recordNumber, booking.kind, booking.text,
                            booking.receiptNo);
}

}  // namespace books
