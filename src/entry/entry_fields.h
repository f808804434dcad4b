// The field sequence of journal entry: date, receipt number, amount, VAT
// key with the VAT amount, kind, text, assignment and, for an expenditure,
// the cost centre, each read at its place and checked. An empty answer
// keeps the value of the previous pass or booking (except for the text),
// and a kept value is checked like a typed one. Refused answers are erased
// or explained in the error frame and asked again; none of them ends the
// dialogue. The values live in the run's ui::BookingDraft.
#pragma once

#include "books/cost_centre_table.h"
#include "books/vat_rates.h"
#include "screen/console.h"
#include "ui/booking_draft.h"

namespace entry {

struct FieldContext {
  screen::Console &console;
  ui::BookingDraft &draft;
  /// VAT keys accepted since journal entry started (the hand-typed VAT of
  /// an unstored booking is taken over only for the first of them).
  int &keyCount;
  /// The cost centres a booking may be charged to: 1 to centreCount.
  int centreCount;
  /// The rates of the keys in the month being booked.
  books::KeyRates rates = books::kDeliveredRates;
};

enum class FieldsOutcome {
  kComplete,
  /// "E" or "e" in the date field: no booking, the dialogue ends.
  kEndOfEntry,
};

/// One pass through all fields.
FieldsOutcome askFields(const FieldContext &context);

/// Whether `answer` names cost centre 1 to `centreCount`: its number
/// value is one of them, and its first two characters, which are all the
/// booking stores, have the same value (" 12" would be stored as " 1").
bool isCentreAnswer(std::string_view answer, int centreCount);

}  // namespace entry
