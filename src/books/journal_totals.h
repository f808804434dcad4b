// The running sums of a journal listing, on screen or on paper. Each
// listing keeps its own, starts them at zero and adds every booking as it
// reads it; the header totals of the month file are never used. Amounts
// are Money (double), unrounded; they are rounded only when shown.
#pragma once

#include <string_view>

#include "books/booking_kinds.h"
#include "books/month_journal.h"

namespace books {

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
