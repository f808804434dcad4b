#include "entry/diskette_continuation.h"

#include <string>

#include "base/cp437.h"
#include "base/device_error.h"
#include "books/booking_kinds.h"
#include "books/month_journal.h"
#include "ui/error_trap.h"

namespace entry {
using namespace base::literals;

namespace {

constexpr std::string_view kFullTitle =
    " I h r e  D a t e n d i s k e t t e  i s t  v o l l ";
constexpr std::string_view kChangeLine1 =
    "Bitte nehmen Sie die Datendiskette aus dem Laufwerk B und legen Sie ";
constexpr std::string_view kChangeLine2 =
    "eine formatierte Datendiskette ein. Anschließend drücken Sie bitte 2"_cp;
constexpr std::string_view kChangeLine3 = "die Eingabetaste !!";
constexpr std::string_view kAlreadyBooked =
    "Diese Diskette enthält schon Buchungen für "_cp;
constexpr std::string_view kLeaveHint = ". E = Abbruch";

constexpr int kAnswerRow = 9;
constexpr int kAnswerColumn = 20;
constexpr int kNoticeRow = 11;

void loadHeadings(ui::RunState &state) {
  // Without the heading file the lines held in memory are copied.
  ui::runPlannedStep(state, ui::ErrorContext::kContinuationHeadings, [&state] {
    state.centres.loadHeadingsByCount(state.diskette);
  });
}

void drawChangeRequest(screen::Console &console) {
  console.clearScreen();
  console.writeLineAt(3, 13, kFullTitle);
  console.writeLineAt(7, 1, kChangeLine1);
  console.writeLineAt(8, 1, kChangeLine2);
  console.writeAt(kAnswerRow, 1, kChangeLine3);
}

/// Whether the month file in the drive now holds bookings of its own.
bool holdsBookings(diskette::DataDiskette &diskette,
                   std::string_view monthName) {
  books::MonthJournal journal =
      books::MonthJournal::openForReading(diskette, monthName);
  double nextRecord = journal.readHeader().nextRecord;
  journal.close();
  return nextRecord > books::kFirstBookingRecord;
}

/// False when the operator leaves with "E" instead.
bool waitForFreshDiskette(ui::RunState &state) {
  screen::Console &console = state.console;
  console.setCursor(kAnswerRow, kAnswerColumn);
  console.readLine();
  for (;;) {
    state.diskette.resetDiskette();
    if (!holdsBookings(state.diskette, state.monthName)) return true;
    console.writeLineAt(kNoticeRow, 1,
                        std::string(kAlreadyBooked) + state.monthName +
                            std::string(kLeaveHint));
    console.writeAt(kAnswerRow, kAnswerColumn, std::string(60, ' '));
    console.setCursor(kAnswerRow, kAnswerColumn);
    std::string answer = console.readLine();
    if (answer == "E" || answer == "e") return false;
  }
}

/// The header and the carry-over booking it counts go onto the disk in
/// one save, so a failure leaves the month file as it was (or none), never
/// a header of 3 over an empty record.
void writeNewMonthFile(ui::RunState &state, const CarryOver &carryOver) {
  books::JournalHeader header;
  header.nextRecord = books::kCarryOverRecord + 1;
  header.totalReceipts = carryOver.totals.receipts;
  header.totalExpenditures = carryOver.totals.expenditures;
  header.centreCount = static_cast<std::int16_t>(state.centres.centreCount);
  state.diskette.saveRecords(
      books::journalFileName(state.monthName),
      {books::encodeHeader(header),
       books::encodeBooking(books::carryOverBooking(
           carryOver.date, carryOver.totals.balance()))});
}

}  // namespace

void continueOnNewDiskette(ui::RunState &state, const CarryOver &carryOver) {
  loadHeadings(state);
  state.diskette.closeAllFiles();
  drawChangeRequest(state.console);
  if (!waitForFreshDiskette(state)) return;
  // The cost-centre files first: a failure among them leaves the new
  // diskette without a month file, which a second attempt simply writes.
  state.centres.saveShortNames(state.diskette);
  state.centres.saveCountAndHeadings(state.diskette);
  writeNewMonthFile(state, carryOver);
}

}  // namespace entry
