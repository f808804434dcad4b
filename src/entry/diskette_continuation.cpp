#include "entry/diskette_continuation.h"

#include <optional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/device_error.h"
#include "books/booking_kinds.h"
#include "books/change_log.h"
#include "books/month_journal.h"
#include "entry/diskette_change_note.h"
#include "ui/error_trap.h"
#include "ui/screen_colours.h"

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
constexpr std::string_view kFinishedFront = "Diskettenwechsel für "_cp;
constexpr std::string_view kFinishedBack =
    " nachträglich abgeschlossen (Übertrag, Verteiler)"_cp;

constexpr int kAnswerRow = 9;
constexpr int kAnswerColumn = 20;
constexpr int kNoticeRow = 11;
// Below the entry screen's fields: the row that screen leaves free.
constexpr int kFinishedRow = 24;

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

diskette::Record carryOverRecord(const DisketteChangeNote &note) {
  return books::encodeBooking(
      books::carryOverBooking(note.date, note.totals.balance()));
}

/// A fresh diskette's month file counts no bookings, but it may hold
/// records beyond its header (an old program's entry cut off): they are
/// kept before the new file takes its place, as journal entry keeps them.
void keepWhatLiesBeyond(diskette::DataDiskette &diskette,
                        std::string_view monthName) {
  books::MonthJournal journal =
      books::MonthJournal::openForReading(diskette, monthName);
  const books::MonthExtent extent = journal.measure();
  journal.close();
  if (extent.fileBytes >
      extent.lastBooking * static_cast<long>(diskette::kRecordSize)) {
    diskette.keepCopy(books::journalFileName(monthName));
  }
}

/// The header and the carry-over booking it counts go onto the disk in
/// one save, so a failure leaves the month file as it was (or none), never
/// a header of 3 over an empty record.
void writeNewMonthFile(diskette::DataDiskette &diskette,
                       const DisketteChangeNote &note,
                       const base::LocalTime &now) {
  keepWhatLiesBeyond(diskette, note.monthName);
  books::JournalHeader header;
  header.nextRecord = books::kCarryOverRecord + 1;
  header.totalReceipts = note.totals.receipts;
  header.totalExpenditures = note.totals.expenditures;
  header.centreCount = static_cast<std::int16_t>(note.centres.centreCount);
  const diskette::Record carryOver = carryOverRecord(note);
  books::ChangeLog(diskette).append(
      now, books::carryEntry(books::monthNumberOf(note.monthName), carryOver,
                             header));
  diskette.saveRecords(books::journalFileName(note.monthName),
                       {books::encodeHeader(header), carryOver});
}

/// What the change puts on the fresh diskette, each with its log entry
/// first. The log takes over from the full diskette's before anything is
/// written, so that its first entry names where it came from. The
/// cost-centre files come next: a failure among them leaves the new
/// diskette without a month file, which a second attempt simply writes.
void writeFreshDiskette(diskette::DataDiskette &diskette,
                        const DisketteChangeNote &note,
                        const base::LocalTime &now) {
  // A note of the first version names no log: the fresh diskette's log
  // then begins as on any drive without one.
  books::ChangeLog log(diskette);
  if (note.logDigest && !log.continuesFrom(*note.logDigest)) {
    log.continueFrom(now, *note.logDigest);
  }
  note.centres.saveShortNames(diskette, now);
  note.centres.saveCountAndHeadings(diskette, now);
  writeNewMonthFile(diskette, note, now);
}

enum class ChangeOnDrive {
  /// The month holds nothing on this drive: the fresh diskette of a
  /// change cut short.
  kUnfinished,
  /// The month begins with the note's carry-over: the change was done,
  /// only the note was left.
  kFinished,
  /// The month holds bookings of its own: the full diskette, or another.
  kElsewhere,
};

ChangeOnDrive changeOnDrive(diskette::DataDiskette &diskette,
                            const DisketteChangeNote &note) {
  // Opened as journal entry opens it right after, so a drive that entry
  // could not use fails here the same way.
  books::MonthJournal journal =
      books::MonthJournal::openForEntry(diskette, note.monthName);
  const long bytes = journal.measure().fileBytes;
  const books::JournalHeader header = journal.readHeader();
  ChangeOnDrive found = ChangeOnDrive::kElsewhere;
  // A header alone counts no booking either; anything beyond it might be
  // bookings of an old program's, which the change must not write over.
  if (bytes <= static_cast<long>(diskette::kRecordSize) &&
      header.nextRecord <= books::kFirstBookingRecord) {
    found = ChangeOnDrive::kUnfinished;
  } else if (header.nextRecord > books::kCarryOverRecord &&
             journal.readRecord(books::kCarryOverRecord) ==
                 carryOverRecord(note)) {
    found = ChangeOnDrive::kFinished;
  }
  journal.close();
  return found;
}

}  // namespace

void continueOnNewDiskette(ui::RunState &state, const CarryOver &carryOver) {
  loadHeadings(state);
  state.diskette.closeAllFiles();
  // The full diskette's log ends with the change; the note hands its
  // digest to the fresh diskette's log.
  const books::Digest changeDigest =
      books::ChangeLog(state.diskette)
          .append(state.console.backend().now(),
                  books::changeEntry(books::monthNumberOf(state.monthName),
                                     carryOver.totals, carryOver.date));
  // On the disk beside the drive before the fresh diskette is looked at:
  // from here on a run cut off by a kill or a power cut is finished by
  // the next entry of the month on that diskette.
  const DisketteChangeNote note{state.monthName, carryOver.totals,
                                carryOver.date, state.centres, changeDigest};
  const std::string noteName = disketteChangeNoteName(state.monthName);
  state.diskette.writeNote(noteName, encodeDisketteChangeNote(note));
  drawChangeRequest(state.console);
  if (!waitForFreshDiskette(state)) {
    state.diskette.removeNote(noteName);
    return;
  }
  writeFreshDiskette(state.diskette, note, state.console.backend().now());
  state.diskette.removeNote(noteName);
}

bool finishCutShortChange(ui::RunState &state) {
  const std::string noteName = disketteChangeNoteName(state.monthName);
  std::optional<std::string> bytes = state.diskette.readNote(noteName);
  if (!bytes) return false;
  std::optional<DisketteChangeNote> note = decodeDisketteChangeNote(*bytes);
  // A note of another form is left for a person to read.
  if (!note || note->monthName != state.monthName) return false;
  switch (changeOnDrive(state.diskette, *note)) {
    case ChangeOnDrive::kUnfinished:
      writeFreshDiskette(state.diskette, *note, state.console.backend().now());
      state.diskette.removeNote(noteName);
      return true;
    case ChangeOnDrive::kFinished:
      state.diskette.removeNote(noteName);
      return false;
    case ChangeOnDrive::kElsewhere:
      return false;
  }
  return false;
}

void writeChangeFinished(screen::Console &console, std::string_view monthName) {
  ui::setColor(console, ui::kHighlightColor);
  console.writeAt(kFinishedRow, 1,
                  std::string(kFinishedFront) + std::string(monthName) +
                      std::string(kFinishedBack));
  ui::setColor(console, ui::kTextColor);
}

}  // namespace entry
