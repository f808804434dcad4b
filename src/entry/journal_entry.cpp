#include "entry/journal_entry.h"

#include <array>
#include <string>

#include "base/device_error.h"
#include "books/amount_input.h"
#include "books/change_log.h"
#include "books/month_journal.h"
#include "books/vat.h"
#include "entry/diskette_continuation.h"
#include "entry/entry_fields.h"
#include "entry/entry_screen.h"
#include "ui/error_trap.h"
#include "ui/month_prompt.h"
#include "ui/yes_answer.h"

namespace entry {

namespace {

/// Missing cost-centre files leave the dialogue without cost centres.
void loadCentres(ui::RunState &state) {
  ui::runPlannedStep(state, ui::ErrorContext::kEntryCount, [&state] {
    state.centres.loadCount(state.diskette);
    state.errorContext = ui::ErrorContext::kEntryShortNames;
    state.centres.loadShortNamesByCount(state.diskette);
  });
}

/// The rates of the month being booked, in the year drive A: holds.
books::KeyRates monthRates(const ui::RunState &state) {
  return state.vatRates.ratesFor(state.booksYear,
                                 books::monthNumberOf(state.monthName));
}

/// The fields until the booking is confirmed; false when the operator
/// ends the dialogue instead.
bool enterBooking(const FieldContext &fields) {
  screen::Console &console = fields.console;
  for (;;) {
    if (askFields(fields) == FieldsOutcome::kEndOfEntry) return false;
    console.setCursor(kConfirmRow, kAnswerColumn);
    std::string answer = console.readLine();
    console.writeAt(kConfirmRow, kAnswerColumn, std::string(15, ' '));
    writeLastEntry(console, fields.draft);
    if (ui::isYes(answer)) return true;
  }
}

books::JournalRecord bookingOf(const ui::BookingDraft &draft) {
  books::JournalRecord booking;
  booking.date = draft.date.substr(0, 6);
  booking.text = draft.text;
  booking.kind = draft.kind;
  booking.amount = *books::amountValue(draft.amountText);
  booking.receiptNo = draft.receipt;
  booking.vatKey = draft.vatByHand ? " " : draft.vatKey;
  booking.allocationKey = draft.allocationKey;
  booking.vatAmount = draft.vatAmount;
  booking.assignment = draft.assignment;
  return booking;
}

books::JournalHeader headerOf(long nextRecord,
                              const books::RunningTotals &totals,
                              int centreCount) {
  books::JournalHeader header;
  header.nextRecord = static_cast<double>(nextRecord);
  header.totalReceipts = totals.receipts;
  header.totalExpenditures = totals.expenditures;
  header.centreCount = static_cast<std::int16_t>(centreCount);
  return header;
}

/// The next booking's defaults: date, receipt number and VAT key stay
/// (the key as a blank after a hand-typed VAT amount).
void clearAfterStoring(screen::Console &console, ui::BookingDraft &draft) {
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

/// The log's entry for the booking, then the booking in record `record`,
/// then the header counting it, each on the disk before the next: a cut
/// between them leaves a logged change that never reached the file, which
/// the log's readers take for unfinished, never a booking the log missed.
void storeBooking(ui::RunState &state, books::MonthJournal &journal,
                  long record, books::RunningTotals &totals) {
  const books::JournalRecord booking = bookingOf(state.draft);
  books::RunningTotals after = totals;
  after.add(booking.kind, booking.amount);
  const books::JournalHeader header =
      headerOf(record + 1, after, state.centres.centreCount);
  books::ChangeLog(state.diskette)
      .append(state.console.backend().now(),
              books::bookingEntry(books::monthNumberOf(state.monthName), record,
                                  books::encodeBooking(booking), header));
  journal.writeBooking(record, booking);
  journal.flushToDisk();
  totals = after;
  journal.writeHeader(header);
  journal.flushToDisk();
  clearAfterStoring(state.console, state.draft);
}

struct LoopResult {
  long nextRecord;
  bool storedAny;
};

/// `keepFirst`: the file holds bytes beyond its counted bookings, which
/// the first booking writes over; the file as it was is kept first, so
/// that whatever they were can still be read.
LoopResult bookEntries(ui::RunState &state, books::MonthJournal &journal,
                       long record, books::RunningTotals &totals,
                       bool keepFirst) {
  FieldContext fields{state.console, state.draft, state.keyCount,
                      state.centres.centreCount, monthRates(state)};
  bool storedAny = false;
  while (record <= books::kLastBookingRecord) {
    writeTotals(state.console, totals);
    if (!enterBooking(fields)) break;
    if (keepFirst) {
      state.diskette.keepCopy(books::journalFileName(state.monthName));
      keepFirst = false;
    }
    storeBooking(state, journal, record, totals);
    storedAny = true;
    ++record;
  }
  return {record, storedAny};
}

}  // namespace

void runJournalEntry(ui::RunState &state) {
  drawEntryTitle(state.console);
  if (!ui::askMonth(state)) return;
  const bool changeFinished = finishCutShortChange(state);
  loadCentres(state);
  books::MonthJournal journal =
      books::MonthJournal::openForEntry(state.diskette, state.monthName);
  const books::MonthExtent extent = journal.checkedExtent();
  const books::JournalHeader &header = extent.header;
  state.keyCount = 0;
  drawEntryScreen(state.console, state.monthName, state.centres,
                  state.centres.centreCount, monthRates(state));
  if (changeFinished) writeChangeFinished(state.console, state.monthName);
  books::RunningTotals totals{header.totalReceipts, header.totalExpenditures};
  long first = header.nextRecord == 0 ? books::kFirstBookingRecord
                                      : static_cast<long>(header.nextRecord);
  if (first > books::kLastBookingRecord) {
    // Full before this run: the header goes back as it was.
    journal.writeHeader(header);
    CarryOver carryOver{totals, journal.readBooking(first - 1).date};
    state.diskette.closeAllFiles();
    continueOnNewDiskette(state, carryOver);
    return;
  }
  LoopResult loop =
      bookEntries(state, journal, first, totals, extent.bytesBeyond() > 0);
  journal.writeHeader(
      headerOf(loop.nextRecord, totals, state.centres.centreCount));
  // Without a booking of this run the last one entered is the file's.
  std::string lastDate =
      loop.storedAny || loop.nextRecord < books::kLastBookingRecord
          ? state.draft.date
          : journal.readBooking(loop.nextRecord - 1).date;
  state.diskette.closeAllFiles();
  if (loop.nextRecord < books::kLastBookingRecord) return;
  continueOnNewDiskette(state, CarryOver{totals, lastDate});
}

}  // namespace entry
