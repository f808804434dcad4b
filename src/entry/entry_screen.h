// The fixed screen of journal entry: the red frame in rows 1 to 10 with
// date, time, month, cost-centre list and VAT legend, the totals in row 9,
// the field labels in rows 15 to 23 and the last-entry block in rows 11 to
// 14. Drawing only; every function leaves the colour ui::kTextColor.
#pragma once

#include <string_view>

#include "books/cost_centre_table.h"
#include "books/vat.h"
#include "screen/console.h"
#include "ui/booking_draft.h"

namespace entry {

/// Where each answer of the field sequence is typed.
inline constexpr int kAnswerColumn = 20;
inline constexpr int kDateRow = 15;
inline constexpr int kReceiptRow = 16;
inline constexpr int kAmountRow = 17;
inline constexpr int kVatKeyRow = 18;
inline constexpr int kKindRow = 19;
inline constexpr int kTextRow = 20;
inline constexpr int kAssignmentRow = 21;
inline constexpr int kAllocationRow = 22;
inline constexpr int kConfirmRow = 23;
/// The VAT amount is shown at 17, 60 and typed over from 17, 61.
inline constexpr int kVatAmountColumn = 60;

/// The cleared screen's title before the month prompt.
void drawEntryTitle(screen::Console &console);

/// Clears the screen and draws frame, clock, month name, the VAT legend of
/// `rates`, the cost-centre list of centres 1 to `centreCount` (or the
/// notice that none are set up), the labels and the confirmation question.
/// Requires: 0 <= centreCount <= 16; rates that entry::fitsEntryScreen.
void drawEntryScreen(screen::Console &console, std::string_view monthName,
                     const books::CostCentreTable &centres, int centreCount,
                     const books::KeyRates &rates = books::kDeliveredRates);

/// Receipts, expenditures and balance in row 9.
void writeTotals(screen::Console &console, const books::RunningTotals &totals);

/// Rows 11 to 14: the booking as it stands, values as typed, each cut to
/// the room before the next one.
void writeLastEntry(screen::Console &console, const ui::BookingDraft &draft);

}  // namespace entry
