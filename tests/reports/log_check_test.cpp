/*
 * Checks that the change log PROTOKOL, whose entries are chained by digests, tells changes made
 * outside the program from those it made itself. A drive is built in memory, partly before and
 * partly with a log, then tampered with or left as a power cut would leave it. The verdict sorts
 * what it sees into findings, which accuse, and notes, which only report. The tests compare the
 * places of both in order, so the numbering of entries and records in the fixture must stay as it
 * is.
 */
#include "reports/log_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/log_verification.h"
#include "app/report_access.h"
#include "base/cp437.h"
#include "books/change_log.h"
#include "books/cost_centre_table.h"
#include "books/month_journal.h"
#include "books/vat.h"
#include "support/memory_diskette.h"
#include "support/month_file.h"

namespace {

using namespace base::literals;

// The VAT is computed by the program's own rule, so the record agrees with itself and a finding
// can come from the tampering alone.
books::JournalRecord receipt(const char* day, double amount,
                             const char* text = "Losung") {
  return fixture::record(
      {day, "1", text, "E", amount, "2", books::computeVat(amount, "2")});
}

books::JournalRecord expenditure(const char* day, double amount) {
  return fixture::record({day, "2", "Ware", "A", amount, "1",
                          books::computeVat(amount, "1"), "1 "});
}

// "FEBRUAR, Satz 3", "FEBRUAR", "AUFTEIL": where check lists a finding.
std::string where(const reports::LogFinding& f) {
  // Month 0 marks a finding about a file that is no month; record 0 marks one about the month as a
  // whole.
  if (f.month == 0) return f.file;
  std::string text = base::cp437ToUtf8(books::monthNameOf(f.month));
  if (f.record != 0) text += ", Satz " + std::to_string(f.record);
  return text;
}

std::vector<std::string> places(const std::vector<reports::LogFinding>& all) {
  std::vector<std::string> out;
  for (const reports::LogFinding& f : all) out.push_back(where(f));
  return out;
}

// An empty list gives an empty string, so comparing with "" prints the unexpected findings in full
// when a test fails.
std::string listed(const std::vector<reports::LogFinding>& all) {
  std::string out;
  for (const reports::LogFinding& f : all)
    out += where(f) + ": " + f.text + "\n";
  return out;
}

// A drive that held January's three bookings and two cost centres before
// the program kept a log, then, with the log: three bookings in February
// (entries 1 begin, 2 to 4), the headings saved anew (5), a fourth
// booking in January (6), a March booked into (7) and deleted (8).
struct LoggedDrive {
  LoggedDrive() {
    // Files set directly leave no trace in the log. The first book() below starts the log with
    // entry 1, which takes over what it finds here, so all files from before the log must be in
    // place by then.
    setMonth(1, {receipt("2", 300), expenditure("5", 80), receipt("9", 40)});
    diskette.setFile("AUFZÄHL", " 2 \r\n");
    diskette.setFile("AUFTEIL",
                     std::string("Waren\r\n\r\n\r\nBüro\r\n\r\n\r\n"_cp));
    diskette.setFile("KURZ", std::string("WAREN\r\nBÜRO\r\n"_cp));
    book(2, receipt("3", 300));
    book(2, expenditure("4", 120));
    book(2, receipt("6", 30));
    // Loading first keeps the other headings. AUFTEIL is from now on vouched for by entry 5, while
    // KURZ still rests on entry 1.
    books::CostCentreTable centres;
    centres.loadCount(diskette);
    centres.loadHeadingsByCount(diskette);
    centres.centre(2).headingLine[1] = "Miete";
    centres.saveCountAndHeadings(diskette, now());
    book(1, receipt("20", 55));
    book(3, receipt("1", 10));
    deleteMonth(3);
  }

  // Each logged action takes one time, a minute after the last. Seven actions write entries 2 to
  // 8, so entry 4 bears 17:02:09 and entry 8 bears 17:06:09; entry 1 shares 17:00:09 with entry 2.
  base::LocalTime now() { return {2026, 3, 28, 17, minute_++, 9}; }

  // Writes a month past the log, with a header counted from the bookings given. Cases that want
  // the header to agree with forged bookings use this.
  void setMonth(int month, const std::vector<books::JournalRecord>& bookings) {
    files(month) =
        fixture::monthFile(bookings, fixture::countedHeader(bookings));
  }
  // Gives the month's bytes for changing in place; a month that is not there comes into being as
  // an empty file.
  std::string& files(int month) {
    return diskette.files[std::string(books::monthNameOf(month))];
  }

  // As journal entry stores a booking: the log's entry, then the record,
  // then the header counting it. `reach` 0 stops after the entry, 1 after
  // the record.
  void book(int month, const books::JournalRecord& booking, int reach = 2) {
    books::MonthJournal journal =
        books::MonthJournal::openForEntry(diskette, books::monthNameOf(month));
    // The new booking's number and totals follow from the state before it. For February's third
    // booking the last record is 3, so it becomes record 4, the header's next record 5, and the
    // receipts 300 + 30 = 330.
    const books::MonthExtent extent = journal.measure();
    const long record = extent.lastBooking + 1;
    books::RunningTotals totals{extent.header.totalReceipts,
                                extent.header.totalExpenditures};
    totals.add(booking.kind, booking.amount);
    books::JournalHeader header;
    header.nextRecord = static_cast<double>(record + 1);
    header.totalReceipts = totals.receipts;
    header.totalExpenditures = totals.expenditures;
    // The entry holds the record and the header as they will be, and is appended before either is
    // written. A cut after this line therefore leaves a log ahead of the file, which the check can
    // recognise.
    books::ChangeLog(diskette).append(
        now(), books::bookingEntry(month, record, books::encodeBooking(booking),
                                   header));
    if (reach >= 1) journal.writeBooking(record, booking);
    if (reach >= 2) journal.writeHeader(header);
    journal.close();
  }

  void deleteMonth(int month, bool reach = true) {
    // The digest is taken while the file still stands, so the month must exist. It lets the check
    // tell a file whose deletion never happened from one put back with other content.
    const std::string name = books::journalFileName(books::monthNameOf(month));
    books::ChangeLog(diskette).append(
        now(), books::deleteEntry(month, 2026, "-",
                                  *books::fileDigest(diskette, name)));
    if (reach) diskette.deleteFile(name);
  }

  // As the diskette change writes a month anew on the fresh diskette: its
  // header and the carry-over booking.
  void carry(int month, bool reach = true) {
    const diskette::Record record =
        books::encodeBooking(fixture::carryOver("01.01.", 500));
    books::JournalHeader header;
    header.nextRecord = 3;
    header.totalReceipts = 900;
    header.totalExpenditures = 400;
    books::ChangeLog(diskette).append(now(),
                                      books::carryEntry(month, record, header));
    if (reach) {
      diskette.saveRecords(books::journalFileName(books::monthNameOf(month)),
                           {books::encodeHeader(header), record});
    }
  }

  // The bytes of record `record` of a month, changed by `change`.
  void changeRecord(int month, long record,
                    const std::function<void(books::JournalRecord&)>& change) {
    std::string& bytes = files(month);
    const auto at =
        static_cast<std::size_t>(record - 1) * diskette::kRecordSize;
    diskette::Record r;
    std::copy_n(bytes.begin() + static_cast<long>(at), r.size(), r.begin());
    books::JournalRecord booking = books::decodeBooking(r);
    change(booking);
    bytes.replace(at, r.size(),
                  fixture::recordBytes(books::encodeBooking(booking)));
  }
  std::vector<books::JournalRecord> bookingsOf(int month) {
    std::vector<books::JournalRecord> out;
    const std::string& bytes = files(month);
    // Starts behind the header, so element 0 of the result is Satz 2.
    for (std::size_t at = diskette::kRecordSize; at < bytes.size();
         at += diskette::kRecordSize) {
      diskette::Record r;
      std::copy_n(bytes.begin() + static_cast<long>(at), r.size(), r.begin());
      out.push_back(books::decodeBooking(r));
    }
    return out;
  }

  std::string& log() { return diskette.files["PROTOKOL"]; }
  std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    std::string_view rest = log();
    while (!rest.empty()) {
      // A last line without its line end is taken as it stands, since no further end is found.
      std::size_t end = rest.find("\r\n");
      lines.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    }
    return lines;
  }
  // Ends each line in CR LF, so a torn last line cannot be restored with this.
  void setLog(const std::vector<std::string>& lines) {
    log().clear();
    for (const std::string& line : lines) log() += line + "\r\n";
  }

  // 0 checks the whole drive; a month's number limits the check to that month and the chain.
  reports::LogVerdict verify(int shown = 0) {
    return app::verifyChangeLog(diskette, shown);
  }

  support::MemoryDiskette diskette;
  int minute_ = 0;
};

TEST(LogCheck, BooksAsTheProgramLeftThemHaveNoFindingAndNoNote) {
  LoggedDrive drive;
  ASSERT_EQ(8u, drive.logLines().size());
  reports::LogVerdict verdict = drive.verify();
  EXPECT_TRUE(verdict.hasLog);
  EXPECT_EQ("", listed(verdict.findings));
  EXPECT_EQ("", listed(verdict.notes));
  EXPECT_EQ(8, verdict.entries);
  EXPECT_EQ(8, verdict.lastNumber);
  EXPECT_EQ("2026-03-28T17:06:09", verdict.lastTime);
  // The digest is taken over the entry's line without its CR LF, the same value a following entry
  // would have to name.
  EXPECT_EQ(books::entryDigest(drive.logLines().back()), verdict.lastDigest);
}

struct Tampering {
  const char* name;
  std::function<void(LoggedDrive&)> tamper;
  /// Where check lists each finding, in order.
  std::vector<std::string> found;
  /// A piece of the first finding's sentence.
  const char* saying;
};

TEST(LogCheckTampering, EachChangeOutsideTheProgramIsNamedWithItsRecord) {
  // The cases run from single records through the headers to the log and the other files. A logged
  // booking is named by its record. Bookings from before the log are covered by one digest, so the
  // finding can name only the month and the range.
  const Tampering cases[] = {
      {"a letter of a logged booking's text",
       [](LoggedDrive& d) {
         // The first letter of the text leaves the totals alone, so the header raises no finding.
         d.changeRecord(2, 3, [](books::JournalRecord& b) { b.text[0] = 'w'; });
       },
       {"FEBRUAR, Satz 3"},
       "Die Buchung wurde außerhalb des Programms geändert: sie ist nicht mehr "
       "die, die Eintrag Nr. 3 gebucht hat."},
      {"a letter of a booking from before the log",
       [](LoggedDrive& d) {
         d.changeRecord(1, 3, [](books::JournalRecord& b) { b.text[1] = 'X'; });
       },
       {"JÄNNER"},
       "Die Buchungen in Satz 2 bis 4 sind nicht mehr die, die Eintrag Nr. 1 "
       "bei Beginn des Protokolls vorfand."},
      {"an amount, the header made to agree",
       [](LoggedDrive& d) {
         // Element 0 is Satz 2. Recounting gives 400 + 30 = 430 receipts against the 330 of entry
         // 4, so the header and the record are both found.
         auto b = d.bookingsOf(2);
         b[0].amount = 400;
         d.setMonth(2, b);
       },
       {"FEBRUAR, Satz 1", "FEBRUAR, Satz 2"},
       "Die Einnahmen im Kopfsatz (430,--) sind nicht die, die Eintrag Nr. 4 "
       "nennt (330,--)."},
      {"a record added, the header made to agree",
       [](LoggedDrive& d) {
         // The new record becomes Satz 5, which no entry names, and the expenditures grow to 120 +
         // 10 = 130.
         auto b = d.bookingsOf(2);
         b.push_back(expenditure("7", 10));
         d.setMonth(2, b);
       },
       {"FEBRUAR, Satz 1", "FEBRUAR, Satz 5"},
       "Die Ausgaben im Kopfsatz (130,--) sind nicht die, die Eintrag Nr. 4 "
       "nennt (120,--)."},
      {"a record removed, the header made to agree",
       [](LoggedDrive& d) {
         // Element 1 is Satz 3, the only expenditure. Satz 4 moves up into its place, so Satz 3
         // differs from its entry and Satz 4 is missing.
         auto b = d.bookingsOf(2);
         b.erase(b.begin() + 1);
         d.setMonth(2, b);
       },
       {"FEBRUAR, Satz 1", "FEBRUAR, Satz 3", "FEBRUAR, Satz 4"},
       "Die Ausgaben im Kopfsatz (0,--) sind nicht die, die Eintrag Nr. 4 "
       "nennt (120,--)."},
      {"the log shortened by its last entry",
       [](LoggedDrive& d) {
         // Cutting off the end breaks no link of the chain. It shows because entry 7 still counts
         // a booking in March, whose file is gone.
         auto lines = d.logLines();
         lines.pop_back();
         d.setLog(lines);
       },
       {"MÄRZ"},
       "Die Monatsdatei fehlt; nach Eintrag Nr. 7 zählt sie Buchungen bis "
       "Satz 2."},
      {"the log shortened by a booking's entry and what came after it",
       [](LoggedDrive& d) {
         auto lines = d.logLines();
         // Entries 1 to 5 remain. January's Satz 5 has lost its entry and its header says 340 + 55
         // = 395, while March is no longer mentioned at all and raises nothing.
         lines.resize(5);
         d.setLog(lines);
       },
       {"JÄNNER, Satz 1", "JÄNNER, Satz 5"},
       "Die Einnahmen im Kopfsatz (395,--) sind nicht die, die Eintrag Nr. 1 "
       "nennt (340,--)."},
      {"two entries swapped",
       [](LoggedDrive& d) {
         auto lines = d.logLines();
         std::swap(lines[2], lines[3]);
         d.setLog(lines);
       },
       {"PROTOKOL", "PROTOKOL", "PROTOKOL"},
       "Die Kette des Protokolls bricht bei Eintrag Nr. 4 (Zeile 3): er trägt "
       "die Nummer 4 statt 3, und er nennt nicht den Digest des Eintrags "
       "davor."},
      {"an entry changed",
       [](LoggedDrive& d) {
         auto lines = d.logLines();
         // The changed entry reads as valid by itself. Entry 5 holds the digest of its old
         // wording, and February's header still says 330.
         lines[3].replace(lines[3].find("receipts=330"), 12, "receipts=320");
         d.setLog(lines);
       },
       {"PROTOKOL", "FEBRUAR, Satz 1"},
       "Die Kette des Protokolls bricht bei Eintrag Nr. 5 (Zeile 5): er nennt "
       "nicht den Digest des Eintrags davor."},
      {"a carry-over over a month from before the log",
       [](LoggedDrive& d) {
         // Entry 9 replaces what entry 1 knew of January, so the change is held against the
         // carry-over and can be named by its record.
         d.carry(1);
         d.changeRecord(1, 2, [](books::JournalRecord& b) { b.amount = 600; });
       },
       {"JÄNNER, Satz 2"},
       "Die Buchung wurde außerhalb des Programms geändert: sie ist nicht mehr "
       "die, die Eintrag Nr. 9 gebucht hat."},
      {"a cost-centre heading saved by the program",
       [](LoggedDrive& d) {
         d.diskette.setFile(
             "AUFTEIL",
             std::string("Waren\r\n\r\n\r\nBüro\r\nMieten\r\n\r\n"_cp));
       },
       {"AUFTEIL"},
       "Die Datei ist nicht mehr die, die Eintrag Nr. 5 gespeichert hat."},
      {"a short name from before the log",
       [](LoggedDrive& d) { d.diskette.setFile("KURZ", "WAREN\r\nBURO\r\n"); },
       {"KURZ"},
       "Die Datei ist nicht mehr die, die Eintrag Nr. 1 bei Beginn des "
       "Protokolls vorfand."},
      {"a month deleted",
       [](LoggedDrive& d) {
         d.diskette.files.erase(std::string(books::monthNameOf(2)));
       },
       {"FEBRUAR"},
       "Die Monatsdatei fehlt; nach Eintrag Nr. 4 zählt sie Buchungen bis "
       "Satz 4."},
      {"a deleted month put back changed",
       [](LoggedDrive& d) { d.setMonth(3, {receipt("1", 11)}); },
       {"MÄRZ"},
       "Die Monatsdatei ist mit Eintrag Nr. 8 gelöscht, steht aber mit "
       "anderem Inhalt auf dem Laufwerk."},
      {"a month the log never named",
       [](LoggedDrive& d) {
         // No entry names totals for May, so the header raises no finding, but each of its two
         // bookings does.
         d.setMonth(5, {receipt("1", 11), receipt("2", 12)});
       },
       {"MAI, Satz 2", "MAI, Satz 3"},
       "Die Buchung steht in keinem Protokolleintrag; sie kam außerhalb des "
       "Programms hinzu."},
  };
  for (const Tampering& c : cases) {
    SCOPED_TRACE(c.name);
    // A new drive for each case, as the tampering changes it for good.
    LoggedDrive drive;
    c.tamper(drive);
    reports::LogVerdict verdict = drive.verify();
    EXPECT_EQ(c.found, places(verdict.findings)) << listed(verdict.findings);
    if (!verdict.findings.empty()) {
      // Only the first sentence is compared, but in full, with its amounts and entry numbers.
      EXPECT_EQ(c.saying, verdict.findings[0].text);
    }
    // Tampering must not be passed off as an unfinished write, so no note may appear either.
    EXPECT_EQ("", listed(verdict.notes));
  }
}

}  // namespace

namespace {

// A state the program itself can leave behind, with at most one note expected for it.
struct Unfinished {
  const char* name;
  std::function<void(LoggedDrive&)> leave;
  /// Where check puts its note, "" for none.
  const char* noted;
};

// What a power cut leaves between an entry and its change, or in the
// middle of an append, reads as no change made outside the program.
TEST(LogCheckPowerCut, AChangeThatNeverReachedItsFileIsANoteOnly) {
  // In these cases the file still holds an earlier state the log knows, or the log ends in a torn
  // line. Where the log and the files agree again, not even a note is due.
  const Unfinished cases[] = {
      {"a booking logged, nothing written",
       [](LoggedDrive& d) { d.book(2, receipt("7", 5), 0); }, "FEBRUAR"},
      {"a booking's record written, its header not",
       [](LoggedDrive& d) { d.book(2, receipt("7", 5), 1); }, "FEBRUAR"},
      {"a first booking logged into a month made empty",
       [](LoggedDrive& d) { d.book(4, receipt("7", 5), 0); }, "APRIL"},
      {"a booking cut off and then stored again",
       [](LoggedDrive& d) {
         d.book(2, receipt("7", 5), 1);
         // Storing again brings record, header and last entry into agreement, so the entry cut off
         // before leaves nothing to report.
         d.book(2, receipt("7", 6));
       },
       ""},
      {"a month from before the log written anew with its carry-over",
       [](LoggedDrive& d) { d.carry(1); }, ""},
      {"a carry-over logged, the month not yet written anew",
       [](LoggedDrive& d) { d.carry(1, false); }, "JÄNNER"},
      {"a deletion logged, the file still there",
       [](LoggedDrive& d) { d.deleteMonth(2, false); }, "FEBRUAR"},
      {"a cost-centre save logged, the files not yet replaced",
       [](LoggedDrive& d) {
         books::CostCentreTable centres;
         centres.loadCount(d.diskette);
         centres.loadShortNamesByCount(d.diskette);
         // Only the entry is appended. KURZ keeps the content entry 1 took over, which is how a
         // save that never arrived differs from a foreign change.
         books::ChangeLog(d.diskette)
             .append(d.now(),
                     books::centresEntry(
                         {{"shortnames", books::sha256("ANDERS\r\n")}}));
       },
       "KURZ"},
      {"a month made empty by journal entry, nothing booked",
       [](LoggedDrive& d) {
         // Opening for entry makes the month's file without logging anything, so a month with no
         // bookings must not count as added from outside.
         books::MonthJournal::openForEntry(d.diskette, books::monthNameOf(6))
             .close();
       },
       ""},
      {"the last entry without its line end",
       [](LoggedDrive& d) { d.log().resize(d.log().size() - 2); }, ""},
      {"the last line cut short",
       [](LoggedDrive& d) { d.log() += "9 2026-03-28T17:30:00 book"; },
       "PROTOKOL"},
      {"a line cut short, the next entry on a line of its own",
       [](LoggedDrive& d) {
         // The piece has no line end. The entry after it must follow the last whole entry, number
         // 8, for the torn line to pass as a note.
         d.log() += "9 2026-03-28T17:30:00 book";
         d.book(2, receipt("7", 5));
       },
       "PROTOKOL"},
  };
  for (const Unfinished& c : cases) {
    SCOPED_TRACE(c.name);
    LoggedDrive drive;
    c.leave(drive);
    reports::LogVerdict verdict = drive.verify();
    EXPECT_EQ("", listed(verdict.findings));
    std::vector<std::string> noted;
    // An empty string stands for no note at all, not for a note without a place.
    if (*c.noted) noted.push_back(c.noted);
    EXPECT_EQ(noted, places(verdict.notes)) << listed(verdict.notes);
  }
}

TEST(LogCheckPowerCut,
     ATornLineInTheMiddleThatTheNextEntryDoesNotFollowBreaksTheChain) {
  LoggedDrive drive;
  std::vector<std::string> lines = drive.logLines();
  // Entry 4 named another entry before it than the one there now.
  lines[3].replace(lines[3].size() - 64, 64, std::string(64, 'a'));
  lines.insert(lines.begin() + 3, "4 2026-03-28T17:02:09 booking mon");
  drive.setLog(lines);
  reports::LogVerdict verdict = drive.verify();
  ASSERT_EQ(std::vector<std::string>({"PROTOKOL", "PROTOKOL"}),
            places(verdict.findings))
      << listed(verdict.findings);
  EXPECT_EQ(
      "Zeile 4 des Protokolls ist kein Eintrag, und Eintrag Nr. 4 danach "
      "schließt nicht an den Eintrag davor an: die Kette bricht ab Zeile 4.",
      verdict.findings[0].text);
}

// The log read before the files was not yet there: the files are read
// once more for the digest its first entry took over January's bookings.
TEST(LogCheck, ALogBegunWhileTheFilesWereReadIsCheckedAllTheSame) {
  LoggedDrive drive;
  // Both rounds use the same drive, the untouched one first, because the changes made in the
  // second stay.
  for (bool tampered : {false, true}) {
    SCOPED_TRACE(tampered);
    if (tampered) {
      // One booking from before the log, one the log knows alone.
      drive.changeRecord(1, 2,
                         [](books::JournalRecord& b) { b.text[0] = 'l'; });
      drive.changeRecord(2, 3,
                         [](books::JournalRecord& b) { b.text[0] = 'l'; });
    }
    // The check starts without a log and is handed the months and the cost-centre files first; the
    // log is read at the end, in finishLogCheck.
    reports::LogCheck check(std::nullopt);
    for (int month = 1; month <= 12; ++month) {
      if (std::optional<books::MonthJournal> journal =
              app::openMonth(drive.diskette, books::monthNameOf(month))) {
        app::readJournal(month, *journal, nullptr, check);
      }
    }
    app::handCentreFiles(drive.diskette, check);
    reports::LogVerdict verdict = app::finishLogCheck(drive.diskette, check);
    const std::vector<std::string> expected =
        tampered ? std::vector<std::string>{"JÄNNER", "FEBRUAR, Satz 3"}
                 : std::vector<std::string>{};
    EXPECT_EQ(expected,
              places(verdict.findings))
        << listed(verdict.findings);
  }
}

TEST(LogCheck, OnlyTheMonthAskedForAndTheChainAreChecked) {
  LoggedDrive drive;
  drive.changeRecord(2, 3, [](books::JournalRecord& b) { b.text[0] = 'w'; });
  drive.diskette.setFile("KURZ", "ANDERS\r\n");
  std::vector<std::string> lines = drive.logLines();
  // Entries 7 and 8 are the last two, so the swap breaks the chain twice and not three times. Both
  // concern March, yet the chain is checked whichever month is asked for.
  std::swap(lines[6], lines[7]);
  drive.setLog(lines);
  EXPECT_EQ(
      std::vector<std::string>({"PROTOKOL", "PROTOKOL", "FEBRUAR, Satz 3"}),
      places(drive.verify(2).findings));
  EXPECT_EQ(std::vector<std::string>({"PROTOKOL", "PROTOKOL"}),
            places(drive.verify(1).findings));
}

TEST(LogCheck, ADriveWithoutAWholeEntryHasNoLog) {
  LoggedDrive drive;
  // A begin entry cut short vouches for nothing, so the drive counts as having no log, with a note
  // on the piece. Without the file there is not even a note.
  drive.log() = "1 2026-03-28T17:00:09 begin from=00";
  reports::LogVerdict verdict = drive.verify();
  EXPECT_FALSE(verdict.hasLog);
  EXPECT_EQ("", listed(verdict.findings));
  EXPECT_EQ(std::vector<std::string>{"PROTOKOL"}, places(verdict.notes));
  drive.diskette.files.erase("PROTOKOL");
  verdict = drive.verify();
  EXPECT_FALSE(verdict.hasLog);
  EXPECT_EQ("", listed(verdict.notes));
}

}  // namespace

// The screen program beside the check stores two bookings into February
// after the check has read February and before it reads the log: the log
// names bookings the file it read had not yet. The check looks again once
// the log holds still, and what the program wrote is no finding.
TEST(LogCheck, BookingsStoredBesideTheCheckAreNoFindingOnceItLooksAgain) {
  for (bool tampered : {false, true}) {
    SCOPED_TRACE(tampered);
    LoggedDrive drive;
    if (tampered) {
      drive.changeRecord(2, 3,
                         [](books::JournalRecord& b) { b.text[0] = 'l'; });
    }
    // The bookings must fall between the reading of February and the next opening of the log; an
    // opening of the log before that does nothing.
    bool februaryRead = false, stored = false;
    drive.diskette.onOpenRecordFile = [&](std::string_view name) {
      if (name == books::journalFileName(books::monthNameOf(2))) {
        februaryRead = true;
      } else if (name == books::changeLogFileName() && februaryRead &&
                 !stored) {
        // Set before booking, because book() opens the log itself and would otherwise set off this
        // hook again without end.
        stored = true;
        drive.book(2, receipt("7", 15));
        drive.book(2, receipt("8", 25));
      }
    };
    // Must be measured before the first check, since the log grows while that check runs.
    const long before = app::logBytes(drive.diskette);
    reports::LogVerdict first = drive.verify();
    ASSERT_TRUE(stored);
    // Without the second look: the two bookings read as missing.
    EXPECT_NE("", listed(first.findings));
    // The second look clears the two stored bookings, while the record changed by hand stays a
    // finding.
    reports::LogVerdict settled =
        app::settledVerdict(drive.diskette, 0, std::move(first), before);
    const std::vector<std::string> expected =
        tampered ? std::vector<std::string>{"FEBRUAR, Satz 3"}
                 : std::vector<std::string>{};
    EXPECT_EQ(expected, places(settled.findings)) << listed(settled.findings);
    // The 8 entries of the drive and the two stored during the check.
    EXPECT_EQ(10, settled.lastNumber);
  }
}
