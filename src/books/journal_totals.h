// The running sums of a journal listing, on screen or on paper. Each
// listing keeps its own, starts them at zero and adds every booking as it
// reads it; the header totals of the month file are never used. Amounts
// are Money (double), unrounded; they are rounded only when shown.
#pragma once

#include <string_view>

#include "base/cp437.h"
#include "books/month_journal.h"

namespace books {

/// The booking that journal entry writes as record 2 of a month continued
/// on a fresh diskette: the cash brought forward, listed as a receipt.
inline constexpr std::string_view kCarryOverText = [] {
  using namespace base::literals;
  return "übertrag - Disk"_cp;
}();
inline constexpr std::string_view kCarryOverReceiptNo = [] {
  using namespace base::literals;
  return "übern"_cp;
}();

/// Only "E" is a receipt; a booking of any other kind is listed and summed
/// as an expenditure, so screen and paper always agree.
inline bool isReceipt(const books::JournalRecord &booking) {
  return booking.kind == "E";
}

inline bool isCarryOverBooking(long recordNumber,
                               const books::JournalRecord &booking) {
  return recordNumber == books::kFirstBookingRecord && isReceipt(booking) &&
         booking.text == kCarryOverText &&
         booking.receiptNo == kCarryOverReceiptNo;
}

struct JournalTotals {
  double incomeVat = 0;
  double incomeGross = 0;
  double expenseVat = 0;
  double expenseGross = 0;
  /// The net amount of the carry-over booking. It stays in the receipts
  /// (the balance needs it), but it is cash brought forward, not revenue.
  double broughtForward = 0;

  void add(long recordNumber, const books::JournalRecord &booking) {
    if (isReceipt(booking)) {
      incomeVat += booking.vatAmount;
      incomeGross += booking.amount;
      if (isCarryOverBooking(recordNumber, booking)) {
        broughtForward += booking.amount - booking.vatAmount;
      }
    } else {
      expenseVat += booking.vatAmount;
      expenseGross += booking.amount;
    }
  }

  double balance() const { return incomeGross - expenseGross; }
  /// Receipts without their VAT, less the cash brought forward.
  double netTurnover() const {
    return incomeGross - incomeVat - broughtForward;
  }
};

}  // namespace books
