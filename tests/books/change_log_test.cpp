/*
 * Checks the log of changes kept in PROTOKOL, first as text and then as a file on an in-memory
 * drive. Builders such as bookingEntry make an entry with event and fields; append adds number,
 * time and the digest of the entry before, writes one line and returns that line's digest. The
 * next entry carries this digest as prev, so the lines form a chain that starts from a zero
 * digest. The fixture tests read the log back as raw lines or through readChangeLog, and some cut
 * the file to stand for a broken write.
 */
#include "books/change_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "books/cost_centre_table.h"
#include "books/month_journal.h"
#include "diskette/commit_record.h"
#include "support/diskette_checks.h"
#include "support/logged_entries.h"
#include "support/memory_diskette.h"
#include "support/month_file.h"

namespace {
using namespace base::literals;
using books::ChangeLog;
using books::Digest;
using books::LogEntry;
using fixture::recordBytes;
using support::digestOf;
using support::filled;

std::string hex(const Digest& digest) { return books::digestText(digest); }
const std::string kZeros(64, '0');

books::JournalHeader header(double next, double receipts, double expenditures) {
  books::JournalHeader h;
  h.nextRecord = next;
  h.totalReceipts = receipts;
  h.totalExpenditures = expenditures;
  return h;
}

// A month whose header counts bookings 2 to next-1, `beyond` appended.
std::string month(double next, double receipts, double expenditures,
                  std::string beyond = "") {
  // Record 1 is the header and the bookings follow it, 128 bytes each. With next = 5 the loop adds
  // records 2, 3 and 4, so the counted part is 4 * 128 = 512 bytes. Each booking has its own fill,
  // 'c' for record 2, so a digest over the wrong records differs.
  std::string bytes =
      recordBytes(books::encodeHeader(header(next, receipts, expenditures)));
  for (long r = 2; r < next; ++r) bytes += recordBytes(filled('a' + r));
  return bytes + beyond;
}

TEST(Sha256, IsTheStandardDigestInLowercaseHex) {
  EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
            digestOf("abc"));
  EXPECT_EQ(books::sha256(std::string_view("")),
            books::linesDigest(std::vector<std::string>{}));
  // linesDigest puts CR LF behind each line, an empty one and the last one too, so a list of lines
  // has the digest of the file that holds them.
  EXPECT_EQ(books::sha256(std::string_view("a\r\n\r\nb\r\n")),
            books::linesDigest({"a", "", "b"}));
  Digest d = books::sha256(std::string_view("abc"));
  EXPECT_EQ(d, books::digestFromText(hex(d)));
  // The text must be exactly 64 lowercase hex digits; 63 or 65 digits, a letter beyond f and
  // capitals are each refused.
  for (std::string bad : {hex(d).substr(1), hex(d) + "0", std::string(64, 'g'),
                          std::string(64, 'A')}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(std::nullopt, books::digestFromText(bad));
  }
}

TEST(LogEntryForm, EachEventIsTheLineTheFormatDescribes) {
  diskette::Record booking = filled('b');
  const std::string d = digestOf(recordBytes(booking));
  struct Case {
    LogEntry entry;
    std::string line;
  };
  auto stamped = [](LogEntry e) {
    e.number = 42;
    e.time = "2026-03-28T17:05:09";
    e.previous = books::sha256(std::string_view("before"));
    return e;
  };
  const std::string prev = " prev=" + digestOf("before");
  // Months get two digits (3 becomes 03), amounts are written without exponent or needless zeros
  // (1e6 becomes 1000000), and an absent text becomes a lone dash. Dates lose their trailing
  // blanks, while a blank inside or a byte beyond ASCII becomes a question mark, so "3 ." followed
  // by 8Eh is written 3?.? and the field stays one word.
  const Case cases[] = {
      {stamped(books::bookingEntry(3, 17, booking, header(18, 1000.5, 3.25))),
       "42 2026-03-28T17:05:09 booking month=03 record=17 sha256=" + d +
           " next=18 receipts=1000.5 expenditures=3.25" + prev},
      {stamped(books::carryEntry(11, booking, header(3, 0, -1234567.89))),
       "42 2026-03-28T17:05:09 carry month=11 record=2 sha256=" + d +
           " next=3 receipts=0 expenditures=-1234567.89" + prev},
      {stamped(books::deleteEntry(1, 2025, "2026-03-31_17-05-09",
                                  books::sha256(recordBytes(booking)))),
       "42 2026-03-28T17:05:09 delete month=01 year=2025 "
       "kept=2026-03-31_17-05-09 sha256=" +
           d + prev},
      {stamped(books::deleteEntry(12, 2026, "",
                                  books::sha256(recordBytes(booking)))),
       "42 2026-03-28T17:05:09 delete month=12 year=2026 kept=- sha256=" + d +
           prev},
      {stamped(
           books::centresEntry({{"count", books::sha256(recordBytes(booking))},
                                {"headings", Digest{}}})),
       "42 2026-03-28T17:05:09 centres count=" + d + " headings=" + kZeros +
           prev},
      {stamped(books::changeEntry(5, books::RunningTotals{1e6, 0.1}, "31.05.")),
       "42 2026-03-28T17:05:09 change month=05 receipts=1000000 "
       "expenditures=0.1 date=31.05." +
           prev},
      // A date field as entry holds it, and one never typed.
      {stamped(books::changeEntry(5, books::RunningTotals{1, 0}, "31.05.  ")),
       "42 2026-03-28T17:05:09 change month=05 receipts=1 expenditures=0 "
       "date=31.05." +
           prev},
      {stamped(books::changeEntry(5, books::RunningTotals{1, 0}, "")),
       "42 2026-03-28T17:05:09 change month=05 receipts=1 expenditures=0 "
       "date=-" +
           prev},
      {stamped(books::changeEntry(5, books::RunningTotals{1, 0}, "3 .\x8e")),
       "42 2026-03-28T17:05:09 change month=05 receipts=1 expenditures=0 "
       "date=3?.?" +
           prev},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.line, books::encodeEntry(c.entry));
    std::optional<LogEntry> back = books::parseEntry(c.line);
    ASSERT_TRUE(back);
    EXPECT_EQ(c.entry.number, back->number);
    EXPECT_EQ(c.entry.time, back->time);
    EXPECT_EQ(c.entry.event, back->event);
    EXPECT_EQ(c.entry.fields, back->fields);
    EXPECT_EQ(c.entry.previous, back->previous);
    // Digests are taken over the text of a line, so parsing and encoding again must give back the
    // very same bytes.
    EXPECT_EQ(c.line, books::encodeEntry(*back));
  }
  LogEntry e = *books::parseEntry(cases[0].line);
  EXPECT_EQ("17", e.value("record"));
  EXPECT_EQ(std::nullopt, e.value("prev"));
}

// Only what encodeEntry writes parses: any other spelling would give the
// same entry a second digest.
TEST(LogEntryForm, ALineThatIsNotWholeAndExactIsNoEntry) {
  const std::string good =
      "7 2026-03-28T17:05:09 booking month=03 record=2 "
      "prev=" +
      kZeros;
  ASSERT_TRUE(books::parseEntry(good));
  // The cases made from good spoil it in one place; good.substr(1) starts at the blank after the
  // 7, so another spelling of the number can be put before it. The others break one rule each: the
  // number is at least 1 and fits its type, the time has a fixed form, names are lowercase, a
  // field has both name and value, one blank separates fields, and prev stands once, at the end.
  const std::string cases[] = {
      "",
      good.substr(0, good.size() - 1),
      good.substr(0, good.find(" prev=")),
      good + " ",
      " " + good,
      good + "\r",
      "07" + good.substr(1),
      "-7" + good.substr(1),
      "0 2026-03-28T17:05:09 booking prev=" + kZeros,
      "99999999999999999999 2026-03-28T17:05:09 booking prev=" + kZeros,
      "7 2026-03-28 17:05:09 booking prev=" + kZeros,
      "7 2026-3-28T17:05:09 booking prev=" + kZeros,
      "7 2026-03-28T17:05:09 Booking prev=" + kZeros,
      "7 2026-03-28T17:05:09 booking  month=03 prev=" + kZeros,
      "7 2026-03-28T17:05:09 booking month prev=" + kZeros,
      "7 2026-03-28T17:05:09 booking month= prev=" + kZeros,
      "7 2026-03-28T17:05:09 booking =03 prev=" + kZeros,
      "7 2026-03-28T17:05:09 booking Month=03 prev=" + kZeros,
      "7 2026-03-28T17:05:09 booking text=M\x8E"
      "RZ prev=" +
          kZeros,
      "7 2026-03-28T17:05:09 booking prev=" + kZeros + " month=03",
      "7 2026-03-28T17:05:09 booking prev=" + kZeros + " prev=" + kZeros,
      "7 2026-03-28T17:05:09 booking prev=" + std::string(64, 'F'),
      "7 2026-03-28T17:05:09 booking prev=" + kZeros + "0",
      "7 2026-03-28T17:05:09 booking",
  };
  for (const std::string& line : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(std::nullopt, books::parseEntry(line));
  }
}

// The drive holds a month, a count and short names but neither headings nor a log, so the first
// append in a test also writes the begin entry. log_ is built from drive_, which must therefore be
// declared before it.
class ChangeLogTest : public testing::Test {
 protected:
  ChangeLogTest() {
    drive_.setFile("MÄRZ", march_);
    drive_.setFile("AUFZÄHL", " 2 \r\n");
    drive_.setFile("KURZ", std::string("BÜRO\r\nAUTO\r\n"_cp));
  }
  // Splits the raw file without readChangeLog, so that the two can be checked against each other.
  // A missing log gives no lines. The file must end in CR LF, so tests that cut the log take their
  // lines before the cut or after the next append.
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    std::string log = drive_.file("PROTOKOL").value_or("");
    EXPECT_TRUE(log.empty() || log.ends_with("\r\n"));
    for (std::size_t at = 0; at < log.size();) {
      std::size_t end = log.find("\r\n", at);
      lines.push_back(log.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
  LogEntry booking(long record) {
    return books::bookingEntry(3, record, filled('z'),
                               header(record + 1, 10, 20));
  }

  // Bookings 2 to 4 counted, a record and a part one beyond them.
  const std::string march_ = month(5, 1000.5, 3.25, std::string(200, 'x'));
  base::LocalTime now_{2026, 3, 28, 17, 5, 9};
  support::MemoryDiskette drive_;
  ChangeLog log_{drive_};
};

TEST_F(ChangeLogTest, TheFirstAppendBeginsWithWhatTheDriveHeld) {
  // A header that cannot count its bookings: April names record 9 in a
  // file of two records.
  const std::string april = month(9, 5, 6).substr(0, 256);
  drive_.setFile("APRIL", april);
  // An empty file is still a month the begin entry must list, with 0,0,0 and the digest of no
  // bytes; a month without a file gets no field.
  drive_.setFile("MAI", "");
  EXPECT_EQ(std::nullopt, log_.lastDigest());

  Digest last = log_.append(now_, booking(5));

  // Records 2 to 4 start at byte 128 and take 3 * 128 = 384 bytes. The header does not count the
  // 200 bytes behind them, so these must not enter the month's digest.
  std::string counted = march_.substr(128, 3 * 128);
  std::vector<std::string> lines = logLines();
  ASSERT_EQ(2u, lines.size());
  // April is listed as file, with the digest of its 256 bytes, because the bookings it counts are
  // not all there. The drive has no AUFTEIL, so no headings field appears.
  EXPECT_EQ(
      "1 2026-03-28T17:05:09 begin from=" + kZeros + " m03=5,1000.5,3.25," +
          digestOf(counted) + " m04=file," + digestOf(april) + " m05=0,0,0," +
          digestOf("") + " count=" + digestOf(" 2 \r\n") +
          " shortnames=" + digestOf("BÜRO\r\nAUTO\r\n"_cp) + " prev=" + kZeros,
      lines[0]);
  std::optional<LogEntry> entry = books::parseEntry(lines[1]);
  ASSERT_TRUE(entry);
  EXPECT_EQ(2, entry->number);
  EXPECT_EQ("booking", entry->event);
  EXPECT_EQ(booking(5).fields, entry->fields);
  EXPECT_EQ(books::sha256(lines[0]), entry->previous);
  EXPECT_EQ(books::sha256(lines[1]), last);
  EXPECT_EQ(last, log_.lastDigest());
  EXPECT_EQ(march_, drive_.file("MÄRZ"));
  EXPECT_EQ(0, drive_.openFileCount());
}

TEST_F(ChangeLogTest, EachEntryNamesTheOneBeforeAndCountsOn) {
  // Three appends give four lines, as the begin entry comes first. append returns the digest of
  // the entry it was given, so lines[i] belongs to returned[i - 1] and the begin entry's digest
  // shows only in the prev of the next line.
  std::vector<Digest> returned;
  returned.push_back(log_.append(now_, booking(5)));
  now_.second = 10;
  returned.push_back(log_.append(now_, booking(6)));
  returned.push_back(log_.append(now_, booking(7)));

  std::vector<std::string> lines = logLines();
  ASSERT_EQ(4u, lines.size());
  std::vector<books::LogLine> read = books::readChangeLog(drive_);
  ASSERT_EQ(4u, read.size());
  Digest previous{};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i], read[i].text);
    ASSERT_TRUE(read[i].entry);
    EXPECT_EQ(static_cast<long>(i) + 1, read[i].entry->number);
    EXPECT_EQ(previous, read[i].entry->previous);
    previous = books::entryDigest(lines[i]);
    if (i > 0) {
      EXPECT_EQ(previous, returned[i - 1]);
    }
  }
  EXPECT_EQ("2026-03-28T17:05:10", read[3].entry->time);
  EXPECT_EQ(previous, log_.lastDigest());
  // The begin entry comes once: the drive has a log now.
  EXPECT_EQ(1, std::count_if(read.begin(), read.end(), [](const auto& l) {
              return l.entry->event == "begin";
            }));
}

// A power cut during an append leaves the first bytes of its line; the
// next entry must not run on in that line, nor chain to what is no entry.
TEST_F(ChangeLogTest, ATornLastLineStaysApartAndIsPassedOver) {
  log_.append(now_, booking(5));
  log_.append(now_, booking(6));
  const std::string whole = *drive_.file("PROTOKOL");
  const std::vector<std::string> lines = logLines();
  const std::size_t lastStart = whole.size() - lines[2].size() - 2;
  // One byte, half the line, and all but its last character. The longest piece still has a prev of
  // 63 digits, which is enough for parseEntry to refuse it.
  for (std::size_t kept :
       {std::size_t{1}, lines[2].size() / 2, lines[2].size() - 1}) {
    SCOPED_TRACE(kept);
    const std::string torn = whole.substr(0, lastStart + kept);
    drive_.setFile("PROTOKOL", torn);
    EXPECT_EQ(books::entryDigest(lines[1]), log_.lastDigest());

    Digest last = log_.append(now_, booking(7));

    ASSERT_TRUE(drive_.file("PROTOKOL")->starts_with(torn + "\r\n"));
    std::vector<books::LogLine> read = books::readChangeLog(drive_);
    ASSERT_EQ(4u, read.size());
    EXPECT_EQ(std::nullopt, read[2].entry);
    ASSERT_TRUE(read[3].entry);
    // The torn entry was number 3 but does not count, so 3 is given again and prev names entry 2.
    EXPECT_EQ(3, read[3].entry->number);
    EXPECT_EQ(books::entryDigest(lines[1]), read[3].entry->previous);
    EXPECT_EQ(books::entryDigest(read[3].text), last);
  }
}

// Cut off in its CR LF, the line's text is whole: it is the entry the
// next one names, and its line is ended first.
TEST_F(ChangeLogTest, ALineCutInItsLineEndIsWholeAndEndedFirst) {
  log_.append(now_, booking(5));
  const std::string whole = *drive_.file("PROTOKOL");
  const std::vector<std::string> lines = logLines();
  for (std::size_t cut : {1, 2}) {
    SCOPED_TRACE(cut);
    drive_.setFile("PROTOKOL", whole.substr(0, whole.size() - cut));
    std::vector<books::LogLine> read = books::readChangeLog(drive_);
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ(lines[1], read[1].text);
    EXPECT_TRUE(read[1].entry);
    EXPECT_EQ(books::entryDigest(lines[1]), log_.lastDigest());

    log_.append(now_, booking(6));
    std::vector<std::string> after = logLines();
    ASSERT_EQ(3u, after.size());
    // append adds just the missing part of the line end, LF after a CR or else both, so the file
    // begins again with exactly the uncut bytes.
    EXPECT_EQ(whole, drive_.file("PROTOKOL")->substr(0, whole.size()));
    EXPECT_EQ(3, books::parseEntry(after[2])->number);
    EXPECT_EQ(books::entryDigest(lines[1]),
              books::parseEntry(after[2])->previous);
  }
  drive_.files.erase("PROTOKOL");
  EXPECT_TRUE(books::readChangeLog(drive_).empty());
}

// A log of only a torn begin entry is as no log: the next append begins
// it again, on a line of its own.
TEST_F(ChangeLogTest, ALogWithoutAWholeEntryBeginsAgain) {
  drive_.setFile("PROTOKOL", "1 2026-03-28T17:05:09 begin fr");
  EXPECT_EQ(std::nullopt, log_.lastDigest());
  log_.append(now_, booking(5));
  std::vector<books::LogLine> read = books::readChangeLog(drive_);
  // The torn line, a new begin entry and the booking. The torn line gives nothing to count on
  // from, so the number is 1 and prev is zero again.
  ASSERT_EQ(3u, read.size());
  EXPECT_EQ(std::nullopt, read[0].entry);
  ASSERT_TRUE(read[1].entry);
  EXPECT_EQ("begin", read[1].entry->event);
  EXPECT_EQ(1, read[1].entry->number);
  EXPECT_EQ(Digest{}, read[1].entry->previous);
}

// continueFrom has two cases. Without a log it writes the begin entry, stock of the months
// included, with the given digest in from; with a log it appends a continue entry, where from
// holds the given digest and prev still names the last entry on this drive.
TEST_F(ChangeLogTest, AFreshDiskettesLogTakesOverFromTheFullOnes) {
  const Digest full = books::sha256(std::string_view("the full diskette"));
  Digest begun = log_.continueFrom(now_, full);
  std::vector<books::LogLine> read = books::readChangeLog(drive_);
  ASSERT_EQ(1u, read.size());
  EXPECT_EQ("begin", read[0].entry->event);
  EXPECT_EQ(hex(full), read[0].entry->value("from"));
  EXPECT_TRUE(read[0].entry->value("m03"));
  EXPECT_EQ(books::entryDigest(read[0].text), begun);

  Digest other = books::sha256(std::string_view("another"));
  Digest continued = log_.continueFrom(now_, other);
  read = books::readChangeLog(drive_);
  ASSERT_EQ(2u, read.size());
  EXPECT_EQ("2 2026-03-28T17:05:09 continue from=" + hex(other) +
                " prev=" + hex(begun),
            read[1].text);
  EXPECT_EQ(books::entryDigest(read[1].text), continued);
}

// Every booking appends: a log of a busy year must not be read whole.
TEST_F(ChangeLogTest, AnAppendReadsOnlyTheEndOfALongLog) {
  log_.append(now_, booking(5));
  std::string log = *drive_.file("PROTOKOL");
  Digest previous = *log_.lastDigest();
  // append has already written entries 1 and 2, so these are 3 to 5000, numbered and chained by
  // hand as append would do it. The next append must then give 5001.
  for (long n = 3; n <= 5000; ++n) {
    LogEntry e = booking(6);
    e.number = n;
    e.time = "2026-03-28T17:05:09";
    e.previous = previous;
    std::string line = books::encodeEntry(e);
    previous = books::entryDigest(line);
    log += line + "\r\n";
  }
  drive_.setFile("PROTOKOL", log);
  ASSERT_GT(log.size(), 1000000u);
  const int before = drive_.operationCount();
  log_.append(now_, booking(7));
  // The bound does not grow with the log, so append has to find the last entry from the file's
  // end.
  EXPECT_LT(drive_.operationCount() - before, 40);
  std::vector<books::LogLine> read = books::readChangeLog(drive_);
  ASSERT_EQ(5001u, read.size());
  EXPECT_EQ(5001, read.back().entry->number);
  EXPECT_EQ(previous, read.back().entry->previous);
}

// The change the entry records may hold files 1 and 2 open; the log uses
// only file 3, and closes it again.
TEST_F(ChangeLogTest, TheCallersFilesStayOpenAndNumberThreeIsClosedAgain) {
  // The begin entry has to read March and the short names while the caller holds both files open.
  drive_.openRecordFile(1, "A:MÄRZ"_cp, diskette::RecordAccess::kReadWrite);
  drive_.openSequential(2, 'I', "A:KURZ");
  log_.append(now_, booking(5));
  log_.append(now_, booking(6));
  books::fileDigest(drive_, "A:KURZ");
  books::readChangeLog(drive_);
  EXPECT_EQ(2, drive_.openFileCount());
  EXPECT_EQ(march_, recordBytes(drive_.readRecord(1, 1)) +
                        march_.substr(128));  // file 1 still reads
  // File 2 still stands at its first line, so the log read KURZ under its own file number and did
  // not move the caller's place.
  EXPECT_EQ("BÜRO"_cp, drive_.readTextLine(2));

  // A file 3 of the caller's is refused, and not closed.
  drive_.closeAllFiles();
  drive_.openRecordFile(3, "A:MÄRZ"_cp, diskette::RecordAccess::kReadOnly);
  // The one file open afterwards is the caller's, so a failing append must not close number 3 on
  // its way out.
  EXPECT_EQ(55, support::codeOf([&] { log_.append(now_, booking(7)); }));
  EXPECT_EQ(1, drive_.openFileCount());
}

// Unlike the month digest in the begin entry, fileDigest takes in the 200 bytes of March that the
// header does not count. No file gives no digest, but an empty file gives the digest of no bytes.
TEST_F(ChangeLogTest, FileDigestsAreOverTheBytesAsTheyStand) {
  EXPECT_EQ(books::sha256(march_), books::fileDigest(drive_, "A:MÄRZ"_cp));
  EXPECT_EQ(std::nullopt, books::fileDigest(drive_, "A:JUNI"));
  drive_.setFile("JUNI", "");
  EXPECT_EQ(books::sha256(std::string_view("")),
            books::fileDigest(drive_, "A:JUNI"));
}

// A save of the cost centres cut off after its commit record stands for
// the new files; the begin entry names those, as every reader sees them.
TEST_F(ChangeLogTest, TheBeginNamesTheFilesOfAFinishedSave) {
  diskette::CommitRecord saved;
  // The drive's own files give a count of 2 and no headings, so 3 and Neu can come only from this
  // record.
  saved.files = {{"AUFZ\x8EHL", " 3 \r\n"}, {"AUFTEIL", "Neu\r\n"}};
  drive_.setFile("KOSTEN.NEU", saved.encode());
  log_.append(now_, booking(5));
  std::optional<LogEntry> begin = books::readChangeLog(drive_)[0].entry;
  ASSERT_TRUE(begin);
  EXPECT_EQ(digestOf(" 3 \r\n"), begin->value("count"));
  EXPECT_EQ(digestOf("Neu\r\n"), begin->value("headings"));
  EXPECT_EQ(std::nullopt, drive_.file("KOSTEN.NEU"));
}

// The error reaches the caller, and the failed append leaves neither an empty log nor an open file
// behind.
TEST_F(ChangeLogTest, AWriteProtectedDriveGetsNoLog) {
  drive_.writeProtected = true;
  EXPECT_EQ(70, support::codeOf([&] { log_.append(now_, booking(5)); }));
  EXPECT_EQ(std::nullopt, drive_.file("PROTOKOL"));
  EXPECT_EQ(0, drive_.openFileCount());
}

}  // namespace
