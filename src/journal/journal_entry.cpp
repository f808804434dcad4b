/*
 * Leads the booking dialogue from the month question to closed files. The month file's header
 * gives the first free record and the running totals; each turn of the loop then fills the draft
 * in the run state, has it confirmed, and stores it. Record number and totals advance together,
 * because the header written after each booking holds both. At the end the header is written once
 * more, and the dialogue either returns or hands the totals and the last date to
 * continueOnNewDiskette.
 */
#include "journal/journal_entry.h"

#include <array>
#include <string>

#include "console/device_error.h"
#include "journal/amount_input.h"
#include "journal/diskette_continuation.h"
#include "journal/entry_fields.h"
#include "journal/entry_screen.h"
#include "journal/month_journal.h"
#include "journal/vat.h"
#include "shell/error_trap.h"
#include "shell/month_prompt.h"
#include "shell/yes_answer.h"

namespace journal {

namespace {

constexpr int kCountContext = 1;
constexpr int kShortNameContext = 2;

/// Missing cost-centre files leave the dialogue without cost centres.
void loadCentres(shell::RunState &state) {
  shell::runPlannedStep(state, kCountContext, [&state] {
    state.centres.loadCount(state.diskette);
    // Moved on between the two loads, so that a failure while the short names load finds context 2
    // in the state.
    state.errorContext = kShortNameContext;
    state.centres.loadShortNamesByCount(state.diskette);
  });
}

/// The fields until the booking is confirmed; false when the operator
/// ends the dialogue instead.
bool enterBooking(const FieldContext &fields) {
  console::Console &console = fields.console;
  // Any answer that isYes does not accept asks the fields again with the same draft; nothing is
  // cleared or stored on that way.
  for (;;) {
    if (askFields(fields) == FieldsOutcome::kEndOfEntry) return false;
    console.setCursor(kConfirmRow, kAnswerColumn);
    std::string answer = console.readLine();
    console.writeAt(kConfirmRow, kAnswerColumn, std::string(15, ' '));
    writeLastEntry(console, fields.draft);
    if (shell::isYes(answer)) return true;
  }
}

JournalRecord bookingOf(const BookingDraft &draft) {
  JournalRecord booking;
  booking.date = draft.date.substr(0, 6);
  booking.text = draft.text;
  booking.kind = draft.kind;
  // Dereferenced without a test, so the draft must hold an amount text that amountValue accepts.
  booking.amount = *amountValue(draft.amountText);
  booking.receiptNo = draft.receipt;
  booking.vatKey = draft.vatByHand ? " " : draft.vatKey;
  booking.allocationKey = draft.allocationKey;
  booking.vatAmount = draft.vatAmount;
  booking.assignment = draft.assignment;
  return booking;
}

JournalHeader headerOf(long nextRecord, const RunningTotals &totals,
                       int centreCount) {
  JournalHeader header;
  // The first free record, not the last one used: after a booking in record 5 the header says 6.
  header.nextRecord = static_cast<double>(nextRecord);
  header.totalReceipts = totals.receipts;
  header.totalExpenditures = totals.expenditures;
  header.centreCount = static_cast<std::int16_t>(centreCount);
  return header;
}

/// The next booking's defaults: date, receipt number and VAT key stay
/// (the key as a blank after a hand-typed VAT amount).
void clearAfterStoring(console::Console &console, BookingDraft &draft) {
  // Must come before vatByHand is reset below, or a hand-typed VAT amount would leave the old key
  // as the next default.
  if (draft.vatByHand) draft.vatKey = " ";
  draft.amountText.clear();
  draft.vatByHand = false;
  draft.kind.clear();
  draft.text.clear();
  draft.allocationKey.clear();
  draft.assignment.clear();
  for (int row = kDateRow; row <= kAssignmentRow; ++row) {
    console.writeAt(row, kAnswerColumn, std::string(24, ' '));
  }
  console.writeAt(kAmountRow, kVatAmountColumn, std::string(18, ' '));
}

/// The booking in record `record`, then the header counting it, each on
/// the disk before the dialogue goes on.
void storeBooking(shell::RunState &state, MonthJournal &journal, long record,
                  RunningTotals &totals) {
  // Copied out of the draft first, since clearAfterStoring empties it at the end. The record is
  // written before the header so that the header does not count a booking that is still to be
  // written.
  JournalRecord booking = bookingOf(state.draft);
  journal.writeBooking(record, booking);
  journal.flushToDisk();
  // Added only after the booking is written: if that throws, the totals still match the last
  // header.
  totals.add(booking.kind, booking.amount);
  journal.writeHeader(headerOf(record + 1, totals, state.centres.centreCount));
  journal.flushToDisk();
  clearAfterStoring(state.console, state.draft);
}

// nextRecord is the first number not yet used; storedAny tells whether the draft's date belongs to
// a booking stored in this run.
struct LoopResult {
  long nextRecord;
  bool storedAny;
};

LoopResult bookEntries(shell::RunState &state, MonthJournal &journal,
                       long record, RunningTotals &totals) {
  FieldContext fields{state.console, state.draft, state.keyCount,
                      state.centres.centreCount};
  bool storedAny = false;
  while (record <= kLastBookingRecord) {
    writeTotals(state.console, totals);
    if (!enterBooking(fields)) break;
    storeBooking(state, journal, record, totals);
    storedAny = true;
    ++record;
  }
  return {record, storedAny};
}

}  // namespace

void runJournalEntry(shell::RunState &state) {
  drawEntryTitle(state.console);
  // Leaving here is harmless to the month, as its file is not open yet.
  if (!shell::askMonth(state)) return;
  loadCentres(state);
  MonthJournal journal =
      MonthJournal::openForEntry(state.diskette, state.monthName);
  JournalHeader header = journal.readHeader();
  state.keyCount = 0;
  drawEntryScreen(state.console, state.monthName, state.centres,
                  state.centres.centreCount);
  RunningTotals totals{header.totalReceipts, header.totalExpenditures};
  // A header with 0 has no bookings yet, so booking starts at the first booking record.
  long first = header.nextRecord == 0 ? kFirstBookingRecord
                                      : static_cast<long>(header.nextRecord);
  if (first > kLastBookingRecord) {
    // Full before this run: the header goes back as it was.
    journal.writeHeader(header);
    // The last booking lies one before the next free record. Its date has to be read here, while
    // the month file is still open.
    CarryOver carryOver{totals, journal.readBooking(first - 1).date};
    state.diskette.closeAllFiles();
    continueOnNewDiskette(state, carryOver);
    return;
  }
  LoopResult loop = bookEntries(state, journal, first, totals);
  // Written even if no booking was stored, so the header then takes over the count of the cost
  // centres loaded above.
  journal.writeHeader(
      headerOf(loop.nextRecord, totals, state.centres.centreCount));
  // Without a booking of this run the last one entered is the file's.
  std::string lastDate = loop.storedAny || loop.nextRecord < kLastBookingRecord
                             ? state.draft.date
                             : journal.readBooking(loop.nextRecord - 1).date;
  state.diskette.closeAllFiles();
  if (loop.nextRecord < kLastBookingRecord) return;
  continueOnNewDiskette(state, CarryOver{totals, lastDate});
}

}  // namespace journal
