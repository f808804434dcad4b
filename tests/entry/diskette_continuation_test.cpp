#include "entry/diskette_continuation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "base/cp437.h"
#include "base/device_error.h"
#include "entry/diskette_change_note.h"
#include "entry/journal_entry.h"
#include "support/entry_test_support.h"
#include "support/logged_entries.h"
#include "support/month_file.h"

namespace {
using namespace base::literals;
using entrytest::mbf;
using entrytest::zeros;
using Files = std::map<std::string, std::string>;

const std::string kMonth = std::string("M\x8ERZ");

/// A month file whose header says `nextRecord`, with bookings in records 2
/// to nextRecord − 1; the last one is dated `lastDate`.
std::string monthFileOf(long nextRecord, double receipts, double expenditures,
                        const std::string& lastDate) {
  books::JournalHeader header;
  header.nextRecord = static_cast<double>(nextRecord);
  header.totalReceipts = receipts;
  header.totalExpenditures = expenditures;
  header.centreCount = 3;
  std::vector<books::JournalRecord> bookings(
      static_cast<std::size_t>(nextRecord - 2),
      fixture::record({"1", "", "Miete", "E", 1, "", 0}));
  bookings.back().date = fixture::field(lastDate, books::layout::kDateLength);
  return fixture::monthFile(bookings, header);
}

const std::string kLog = "PROTOKOL";

/// The files of the books, without the change log.
Files booksOf(Files files) {
  files.erase(kLog);
  return files;
}

std::vector<books::LogEntry> entriesOf(const Files& files) {
  auto log = files.find(kLog);
  return support::entriesIn(log == files.end() ? "" : log->second);
}

/// The digest of the last entry in the log of the diskette `files`.
std::string lastDigestOf(const Files& files) {
  support::MemoryDiskette disk;
  disk.files = files;
  std::optional<books::Digest> digest = books::ChangeLog(disk).lastDigest();
  return digest ? books::digestText(*digest) : "no log";
}

books::JournalHeader headerIn(const std::string& file) {
  diskette::Record record{};
  std::copy_n(file.begin(), 128, record.begin());
  return books::decodeHeader(record);
}

class Continuation : public entrytest::EntryTest {
 protected:
  /// The operator's diskettes: at the n-th reset of the drive `disks[n]`
  /// is put in (the one in the drive is kept in `removed`).
  void changeDisketteAt(std::map<int, Files> disks) {
    resets = 0;
    drive.onReset = [this, disks]() {
      auto it = disks.find(++resets);
      if (it == disks.end()) return;
      removed.push_back(drive.files);
      drive.files = it->second;
    };
  }

  /// Journal entry run afresh, as after a restart of the program: nothing
  /// of the run before is held.
  void runAfresh() {
    ui::RunState restarted{console, printer, drive};
    entry::runJournalEntry(restarted);
  }

  int resets = 0;
  std::vector<Files> removed;
};

/// Where a change is cut off, as a kill or a power cut would: right
/// before the n-th operation of the drive after the fresh diskette went
/// in, or right before the n-th file of the change takes its place.
struct Cut {
  int operation = 0;
  int replacement = 0;
};

class CutChange : public Continuation {
 protected:
  void SetUp() override {
    setCentres({"Büro", "Auto", "Lager"});
    drive.files[kMonth] = monthFileOf(6396, 700, 200, "30.03.");
    full = drive.files;
  }

  /// The change from the full diskette to an empty one, cut off at `cut`
  /// (never, for a cut of zeros); the fresh diskette stays in the drive.
  /// Returns the operations done after the fresh diskette went in.
  int changeCutAt(Cut cut) {
    drive.files = full;
    int replaced = 0;
    int operationsBefore = 0;
    changeDisketteAt({{1, Files{}}});
    auto putIn = drive.onReset;
    drive.onReset = [&, putIn] {
      putIn();
      operationsBefore = drive.operationCount();
      if (cut.operation != 0) drive.failAt(cut.operation, 57);
    };
    drive.onReplace = [&](const std::string&) {
      if (++replaced == cut.replacement) {
        throw base::DeviceError(57, "cut off");
      }
    };
    lines({"3", ""});
    if (cut.operation == 0 && cut.replacement == 0) {
      run();
    } else {
      EXPECT_THROW(run(), base::DeviceError);
      // What a killed program had open is lost.
      drive.abandonAllFiles();
    }
    drive.onReset = nullptr;
    drive.onReplace = nullptr;
    drive.failAt(0, 0);
    return drive.operationCount() - operationsBefore;
  }

  Files full;
};

TEST_F(CutChange, ChangeCutAtAnyStepIsFinishedByTheNextEntryOfTheMonth) {
  // Cut after the fresh diskette's month file was made but before the
  // carry-over was written, the new diskette held an empty month and the
  // carried balance was gone without a word; cut before the cost centres
  // were copied, it held none.
  const int operations = changeCutAt({});
  const Files done = drive.files;
  EXPECT_TRUE(drive.notes.empty());
  EXPECT_EQ(4u, booksOf(done).size());
  lines({"3"});
  keys.mark("plain");
  lines({"E"});
  runAfresh();
  ASSERT_EQ(done, drive.files);
  const screen::VirtualScreen plain = keys.shots.at("plain");

  std::vector<Cut> cuts;
  for (int n = 1; n <= operations; ++n) cuts.push_back({n, 0});
  // Before each file of the saves takes its place too, the cost-centre
  // pair's commit record among them.
  for (int n = 1; n <= 4; ++n) cuts.push_back({0, n});
  for (const Cut& cut : cuts) {
    SCOPED_TRACE("cut before operation " + std::to_string(cut.operation) +
                 ", replacement " + std::to_string(cut.replacement));
    drive.notes.clear();
    changeCutAt(cut);
    EXPECT_EQ(full, booksOf(removed.at(0)));
    EXPECT_EQ(1u, drive.notes.size());
    const bool unfinished = drive.file("MÄRZ") != done.at(kMonth);
    const std::string shot = "again " + std::to_string(cut.operation) + " " +
                             std::to_string(cut.replacement);
    lines({"3"});
    keys.mark(shot);
    lines({"E"});
    runAfresh();
    EXPECT_EQ(booksOf(done), booksOf(drive.files));
    EXPECT_TRUE(drive.notes.empty());
    // However often the change was begun on it, the fresh diskette's log
    // takes over from the full one once, at its beginning, and ends in the
    // carry-over the month file holds.
    const std::vector<books::LogEntry> fresh = support::loggedEntries(drive);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ("begin", fresh.front().event);
    EXPECT_EQ(lastDigestOf(removed.at(0)),
              support::valueOf(fresh.front(), "from"));
    EXPECT_EQ(1, std::count_if(fresh.begin(), fresh.end(), [](const auto& e) {
                return e.event == "begin" || e.event == "continue";
              }));
    EXPECT_EQ("carry", fresh.back().event);
    EXPECT_EQ(support::digestOf(recordBytes(2)),
              support::valueOf(fresh.back(), "sha256"));
    const screen::VirtualScreen& s = keys.shots.at(shot);
    for (int r = 1; r <= 25; ++r) {
      if (r != 24) {
        EXPECT_EQ(plain.rowText(r), s.rowText(r)) << r;
      }
    }
    const std::string finished(
        "Diskettenwechsel für MÄRZ nachträglich abgeschlossen "
        "(Übertrag, Verteiler)"_cp);
    EXPECT_EQ(unfinished ? finished + std::string(80 - finished.size(), ' ')
                         : std::string(80, ' '),
              s.rowText(24));
  }
}

TEST_F(CutChange, FullDisketteBackInTheDriveIsLeftAsItIs) {
  changeCutAt({0, 2});
  const Files halfDone = drive.files;
  // The cost centres copied, and no month file yet: the look for
  // bookings creates none.
  ASSERT_EQ(0u, halfDone.count(kMonth));
  ASSERT_EQ(1u, halfDone.count("KURZ"));
  // The operator starts again with the full diskette in the drive: the
  // change is offered again, and the fresh diskette it asks for is the
  // one the cut-off change left.
  drive.files = full;
  changeDisketteAt({{1, halfDone}});
  std::size_t notesAtTheChange = 0;
  auto putIn = drive.onReset;
  drive.onReset = [&, putIn] {
    notesAtTheChange = drive.notes.size();
    putIn();
  };
  lines({"3", ""});
  runAfresh();
  EXPECT_EQ(full, booksOf(removed.at(0)));
  EXPECT_EQ(1u, notesAtTheChange);
  EXPECT_EQ(3, header().nextRecord);
  EXPECT_DOUBLE_EQ(500, booking(2).amount);
  EXPECT_EQ(" 3 \r\n", drive.files.at("AUFZ\x8EHL"));
  EXPECT_TRUE(drive.notes.empty());
}

TEST_F(CutChange, FinishingThatFailsKeepsTheNoteForTheNextEntry) {
  changeCutAt({1, 0});
  drive.writeProtected = true;
  lines({"3"});
  EXPECT_THROW(runAfresh(), base::DeviceError);
  drive.abandonAllFiles();
  EXPECT_EQ(1u, drive.notes.size());
  drive.writeProtected = false;
  lines({"3", "E"});
  runAfresh();
  EXPECT_EQ(3, header().nextRecord);
  EXPECT_TRUE(drive.notes.empty());
}

TEST_F(CutChange, ANoteOfAnotherFormIsLeftAndEntryGoesOn) {
  drive.files.clear();
  drive.notes["diskette-change-03"] = "written by a later version";
  lines({"3", "E"});
  runAfresh();
  EXPECT_EQ(2, header().nextRecord);
  EXPECT_EQ(128u, monthFile().size());
  EXPECT_EQ(std::string(80, ' '), console.screen().rowText(24));
  EXPECT_EQ("written by a later version", drive.notes["diskette-change-03"]);
}

TEST_F(Continuation, LastRecordTakenThenMonthGoesOnOnTheFreshDiskette) {
  setCentres({"Büro", "Auto", "Lager"});
  drive.files[kMonth] = monthFileOf(6395, 1000, 400, "28.03.");
  const std::string headings = drive.files["AUFTEIL"];
  changeDisketteAt({{1, Files{}}});
  lines({"3", "29", "1", "50", "0", "", "A", "Porto", "", "1", "J"});
  keys.mark("change");
  lines({""});
  run();

  ASSERT_EQ(1u, removed.size());
  const std::string& full = removed[0].at(kMonth);
  EXPECT_EQ(6395u * 128, full.size());
  EXPECT_EQ(6396, headerIn(full).nextRecord);
  EXPECT_DOUBLE_EQ(450, headerIn(full).totalExpenditures);
  EXPECT_EQ("29      Porto", full.substr(6394 * 128, 13));

  const std::string kMbf3 = mbf({0, 0, 0, 0, 0, 0, 0x40, 0x82});
  const std::string kMbf1000 = mbf({0, 0, 0, 0, 0, 0, 0x7A, 0x8A});
  const std::string kMbf450 = mbf({0, 0, 0, 0, 0, 0, 0x61, 0x89});
  const std::string kMbf550 = mbf({0, 0, 0, 0, 0, 0x80, 0x09, 0x8A});
  EXPECT_EQ(kMbf3 + kMbf1000 + "       " + zeros(1) + kMbf450 + zeros(8) +
                std::string("\x03\x00", 2) + zeros(86) + "29      " +
                std::string("übertrag - Disk"_cp) + "E" + kMbf550 +
                std::string("übern"_cp) + "0* " + zeros(2) + zeros(8) +
                zeros(5) + zeros(73),
            drive.files.at(kMonth));
  EXPECT_EQ(" 3 \r\n", drive.files.at("AUFZ\x8EHL"));
  EXPECT_EQ("B\x81ro\r\nAuto\r\nLager\r\n", drive.files.at("KURZ"));
  EXPECT_EQ(headings, drive.files.at("AUFTEIL"));
  EXPECT_EQ(4u, booksOf(drive.files).size());

  const auto& s = keys.shots.at("change");
  const std::string blank(80, ' ');
  const std::string title =
      " I h r e  D a t e n d i s k e t t e  i s t  v o l l ";
  EXPECT_EQ(
      std::string(12, ' ') + title + std::string(80 - 12 - title.size(), ' '),
      s.rowText(3));
  for (int r : {4, 5, 6, 10, 11}) EXPECT_EQ(blank, s.rowText(r)) << r;
  EXPECT_EQ(
      "Bitte nehmen Sie die Datendiskette aus dem Laufwerk B und legen Sie "
      "            ",
      s.rowText(7));
  EXPECT_EQ(std::string("eine formatierte Datendiskette ein. Anschließend "
                        "drücken Sie bitte 2"_cp) +
                std::string(12, ' '),
            s.rowText(8));
  EXPECT_EQ("die Eingabetaste !!" + std::string(61, ' '), s.rowText(9));
  EXPECT_EQ(9, s.cursorRow);
  EXPECT_EQ(20, s.cursorColumn);
  EXPECT_EQ(ui::ErrorContext::kContinuationHeadings, state.errorContext);
  EXPECT_EQ(0, drive.openFileCount());
}

TEST_F(Continuation, EndingAtTheLastRecordCarriesTheFilesLastDate) {
  setCentres({"Büro", "Auto", "Lager"});
  drive.files[kMonth] = monthFileOf(6395, 100, 350.25, "28.03.");
  // Left from another month; not a booking of this file.
  state.draft.date = "01.01.";
  changeDisketteAt({{1, Files{}}});
  lines({"3", "E", ""});
  run();
  EXPECT_EQ(6395, headerIn(removed.at(0).at(kMonth)).nextRecord);
  EXPECT_EQ(3, header().nextRecord);
  books::JournalRecord carried = booking(2);
  EXPECT_EQ("28.03.  ", carried.date);
  // A negative balance is carried as a negative receipt.
  EXPECT_DOUBLE_EQ(-250.25, carried.amount);
  EXPECT_EQ("E", carried.kind);
}

TEST_F(Continuation, FullHeaderGoesStraightToTheChange) {
  // The booking loop is never entered; the carry-over takes the date of
  // the file's last booking instead of whatever was typed last.
  setCentres({"Büro", "Auto", "Lager"});
  drive.files[kMonth] = monthFileOf(6396, 700, 200, "30.03.");
  const std::string before = drive.files[kMonth];
  state.draft.date = "12";
  changeDisketteAt({{1, Files{}}});
  lines({"3", ""});
  run();
  EXPECT_EQ(before, removed.at(0).at(kMonth));
  EXPECT_EQ("30.03.  ", booking(2).date);
  EXPECT_DOUBLE_EQ(500, booking(2).amount);
  EXPECT_DOUBLE_EQ(700, header().totalReceipts);
  EXPECT_DOUBLE_EQ(200, header().totalExpenditures);
}

TEST_F(Continuation, UnchangedDisketteIsRefusedAndELeaves) {
  // The full file was rewritten as a file of one carry-over booking when
  // the operator pressed Enter without changing the diskette.
  setCentres({"Büro", "Auto", "Lager"});
  drive.files[kMonth] = monthFileOf(6396, 700, 200, "30.03.");
  const Files before = drive.files;
  changeDisketteAt({});
  lines({"3", ""});
  keys.mark("refused");
  lines({"", "E"});
  run();
  EXPECT_EQ(before, booksOf(drive.files));
  // The change was logged before the operator was asked for the fresh
  // diskette, and stays logged: the books of this one did not change.
  EXPECT_EQ((std::vector<std::string>{"begin", "change"}),
            support::loggedEvents(support::loggedEntries(drive)));
  EXPECT_EQ(2, resets);
  // Nothing is left to finish.
  EXPECT_TRUE(drive.notes.empty());
  const auto& s = keys.shots.at("refused");
  EXPECT_EQ(std::string("Diese Diskette enthält schon Buchungen für MÄRZ. "
                        "E = Abbruch"_cp),
            s.rowText(11).substr(0, 60));
  EXPECT_EQ(std::string(20, ' '), s.rowText(11).substr(60));
  EXPECT_EQ("die Eingabetaste !!" + std::string(61, ' '), s.rowText(9));
  EXPECT_EQ(9, s.cursorRow);
  EXPECT_EQ(20, s.cursorColumn);
}

TEST_F(Continuation, DisketteWithBookingsOfTheMonthRefusedUntilChanged) {
  setCentres({"Büro", "Auto", "Lager"});
  drive.files[kMonth] = monthFileOf(6396, 700, 200, "30.03.");
  Files otherYear = {{kMonth, monthFileOf(5, 10, 0, "3")}};
  changeDisketteAt({{1, otherYear}, {2, Files{}}});
  lines({"3", "", ""});
  run();
  ASSERT_EQ(2u, removed.size());
  EXPECT_EQ(otherYear, removed[1]);
  EXPECT_EQ(3, header().nextRecord);
  EXPECT_EQ(4u, booksOf(drive.files).size());
}

// A fresh diskette whose month file counted no booking but held records
// behind its zero header (an old program's entry cut off) lost them when
// the change wrote its month file over it.
TEST_F(Continuation, RecordsBeyondAZeroHeaderOnTheFreshDisketteAreKept) {
  setCentres({"Büro", "Auto", "Lager"});
  drive.files[kMonth] = monthFileOf(6396, 700, 200, "30.03.");
  std::string cutOff =
      std::string(128, '\0') + monthFileOf(4, 10, 0, "3").substr(128);
  changeDisketteAt({{1, Files{{kMonth, cutOff}}}});
  lines({"3", ""});
  run();
  EXPECT_EQ(3, header().nextRecord);
  ASSERT_EQ(1u, drive.kept.size());
  EXPECT_EQ(cutOff, drive.kept[0].at(kMonth));
}

TEST_F(Continuation, WithoutCentresTheFilesHoldNone) {
  drive.files[kMonth] = monthFileOf(6396, 700, 200, "30.03.");
  changeDisketteAt({{1, Files{}}});
  lines({"3", ""});
  run();
  EXPECT_EQ(" 0 \r\n", drive.files.at("AUFZ\x8EHL"));
  EXPECT_EQ("", drive.files.at("KURZ"));
  EXPECT_EQ("", drive.files.at("AUFTEIL"));
  EXPECT_EQ(0, header().centreCount);
  EXPECT_EQ(3, header().nextRecord);
}

TEST_F(Continuation, MissingHeadingFileCopiesTheHeadingsHeld) {
  setCentres({"Büro"});
  drive.files.erase("AUFTEIL");
  state.centres.centre(1).headingLine = {"Miete", "Pacht", ""};
  drive.files[kMonth] = monthFileOf(6396, 700, 200, "30.03.");
  changeDisketteAt({{1, Files{}}});
  lines({"3", ""});
  run();
  EXPECT_EQ("Miete\r\nPacht\r\n\r\n", drive.files.at("AUFTEIL"));
  EXPECT_EQ(" 1 \r\n", drive.files.at("AUFZ\x8EHL"));
  EXPECT_EQ(1, header().centreCount);
}

TEST_F(Continuation, BrokenOffSaveNeverCountsAMissingCarryOver) {
  // The header of 3 was written before the carry-over booking, so a
  // failure in between left a month whose first booking was empty.
  setCentres({"Büro", "Auto", "Lager"});
  drive.files[kMonth] = monthFileOf(6396, 700, 200, "30.03.");
  const Files full = drive.files;
  changeDisketteAt({{1, Files{}}});
  drive.beforeSaveRecords = [this](std::string_view name) {
    if (name == books::journalFileName(kMonth) && resets == 1) {
      throw base::DeviceError(base::kDiskFull, "injected");
    }
  };
  lines({"3", ""});
  EXPECT_THROW(run(), base::DeviceError);
  drive.abandonAllFiles();
  // The fresh diskette holds no month file: looking for bookings on it
  // made none (it made an empty one).
  EXPECT_EQ(std::nullopt, drive.file("MÄRZ"));

  // The operator tries again: the full diskette, then the same fresh one.
  Files fresh = drive.files;
  drive.files = full;
  drive.beforeSaveRecords = nullptr;
  changeDisketteAt({{1, fresh}});
  lines({"3", ""});
  run();
  EXPECT_EQ(3, header().nextRecord);
  EXPECT_EQ(std::string("übertrag - Disk"_cp), booking(2).text);
}

// The full diskette's log ends in the change, whose digest the note hands
// over; the fresh diskette's log begins by naming it, then logs the
// cost-centre files and the carry-over before each is written.
TEST_F(Continuation, TheChangeIsLoggedOnBothDiskettesAndTheFreshLogTakesOver) {
  setCentres({"Büro", "Auto", "Lager"});
  drive.files[kMonth] = monthFileOf(6396, 700, 200.5, "30.03.");
  changeDisketteAt({{1, Files{}}});
  std::string noteDigest = "no note";
  auto putIn = drive.onReset;
  drive.onReset = [&, putIn] {
    std::optional<entry::DisketteChangeNote> note =
        entry::decodeDisketteChangeNote(drive.notes.at("diskette-change-03"));
    if (note && note->logDigest) {
      noteDigest = books::digestText(*note->logDigest);
    }
    putIn();
  };
  lines({"3", ""});
  run();

  const std::vector<books::LogEntry> full = entriesOf(removed.at(0));
  ASSERT_EQ((std::vector<std::string>{"begin", "change"}),
            support::loggedEvents(full));
  EXPECT_EQ("03", support::valueOf(full[1], "month"));
  EXPECT_EQ("700", support::valueOf(full[1], "receipts"));
  EXPECT_EQ("200.5", support::valueOf(full[1], "expenditures"));
  EXPECT_EQ("30.03.", support::valueOf(full[1], "date"));
  EXPECT_EQ(lastDigestOf(removed.at(0)), noteDigest);

  const std::vector<books::LogEntry> fresh = support::loggedEntries(drive);
  ASSERT_EQ((std::vector<std::string>{"begin", "centres", "centres", "carry"}),
            support::loggedEvents(fresh));
  EXPECT_EQ(noteDigest, support::valueOf(fresh[0], "from"));
  EXPECT_EQ(support::digestOf(drive.files.at("KURZ")),
            support::valueOf(fresh[1], "shortnames"));
  EXPECT_EQ(support::digestOf(drive.files.at("AUFZ\x8EHL")),
            support::valueOf(fresh[2], "count"));
  EXPECT_EQ(support::digestOf(drive.files.at("AUFTEIL")),
            support::valueOf(fresh[2], "headings"));
  const books::LogEntry& carry = fresh[3];
  EXPECT_EQ("03", support::valueOf(carry, "month"));
  EXPECT_EQ("2", support::valueOf(carry, "record"));
  EXPECT_EQ(support::digestOf(recordBytes(2)),
            support::valueOf(carry, "sha256"));
  EXPECT_EQ("3", support::valueOf(carry, "next"));
  EXPECT_EQ("700", support::valueOf(carry, "receipts"));
  EXPECT_EQ("200.5", support::valueOf(carry, "expenditures"));
}

// A fresh diskette that has a log of its own goes on with it: a continue
// entry takes over from the full diskette.
TEST_F(Continuation, AFreshDisketteWithALogContinuesIt) {
  setCentres({"Büro"});
  drive.files[kMonth] = monthFileOf(6396, 700, 200, "30.03.");
  support::MemoryDiskette other;
  books::ChangeLog(other).append(
      base::LocalTime{2025, 12, 1, 9, 0, 0},
      books::centresEntry({{"shortnames", books::linesDigest({})}}));
  const std::string otherLog = other.files.at(kLog);
  changeDisketteAt({{1, Files{{kLog, otherLog}}}});
  lines({"3", ""});
  run();
  const std::vector<books::LogEntry> fresh = support::loggedEntries(drive);
  ASSERT_EQ((std::vector<std::string>{"begin", "centres", "continue", "centres",
                                      "centres", "carry"}),
            support::loggedEvents(fresh));
  EXPECT_EQ(lastDigestOf(removed.at(0)), support::valueOf(fresh[2], "from"));
  EXPECT_EQ(0u, drive.files.at(kLog).rfind(otherLog, 0));
}

// A change cut short by a program of the time before the log: its note
// names no log, and the fresh diskette's log begins as on any drive
// without one.
TEST_F(CutChange, ANoteOfTheFirstVersionBeginsTheFreshLogFromNothing) {
  changeCutAt({0, 1});
  drive.files.erase(kLog);
  std::string& bytes = drive.notes.at("diskette-change-03");
  std::optional<entry::DisketteChangeNote> note =
      entry::decodeDisketteChangeNote(bytes);
  ASSERT_TRUE(note);
  note->logDigest.reset();
  bytes = entry::encodeDisketteChangeNote(*note);
  lines({"3", "E"});
  runAfresh();
  const std::vector<books::LogEntry> fresh = support::loggedEntries(drive);
  ASSERT_EQ((std::vector<std::string>{"begin", "centres", "centres", "carry"}),
            support::loggedEvents(fresh));
  EXPECT_EQ(std::string(64, '0'), support::valueOf(fresh[0], "from"));
  EXPECT_EQ(3, header().nextRecord);
}

}  // namespace
