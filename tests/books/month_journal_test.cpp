/*
 * Checks the month files that hold the bookings: fixed 128-byte records, with the header as record
 * 1 and bookings from record 2 on. The header's nextRecord is the record the next booking will
 * take, so the last booking is one below it, and zero stands for a month not yet begun. The layout
 * tests compare encoded records with bytes written out by hand. The others open journals on a
 * diskette in memory or in a temporary directory, and check creation, reading back, damaged
 * headers and old file names. The last test sends extreme amounts through the formatting code.
 */
#include "books/month_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/cp437.h"
#include "base/device_error.h"
#include "base/format_amount.h"
#include "base/number_text.h"
#include "books/mbf.h"
#include "diskette/host_diskette.h"
#include "printer/printer.h"
#include "screen/console.h"
#include "support/memory_diskette.h"
#include "support/memory_printer_sink.h"
#include "support/scripted_backend.h"
#include "support/temp_directory.h"
#include "ui/error_trap.h"
#include "ui/run_state.h"

namespace {
using namespace base::literals;
using books::JournalHeader;
using books::JournalRecord;
using books::MonthJournal;

std::string bytesOf(const diskette::Record &record) {
  return std::string(record.begin(), record.end());
}

// Fills the rest of the record with zero bytes, so the fixtures also check that unused bytes are
// written as zeros.
std::string recordFrom(std::string fields) {
  fields.resize(diskette::kRecordSize, '\0');
  return fields;
}

std::string mbf(double value) {
  const books::MbfBytes bytes = books::encodeMbf(value);
  return std::string(bytes.begin(), bytes.end());
}

// Written out byte by byte: nextRecord 3, receipts 110, expenditures 1,
// five cost centres.
const std::string kHeaderFixture =
    recordFrom(std::string("\0\0\0\0\0\0\x40\x82", 8) +
               std::string("\0\0\0\0\0\0\x5C\x87", 8) + std::string(7, ' ') +
               std::string(1, '\0') + std::string("\0\0\0\0\0\0\x00\x81", 8) +
               std::string(8, '\0') + std::string("\x05\x00", 2));

// The numbers are MBF at offsets 0, 8 and 24, and the centre count is at 40. The blanks and zeros
// between them are part of the comparison too.
TEST(JournalHeaderLayout, EncodesAtTheFieldOffsets) {
  const JournalHeader header{3, 110, 1, 5};
  EXPECT_EQ(kHeaderFixture, bytesOf(books::encodeHeader(header)));
}

TEST(JournalHeaderLayout, DecodesAHandWrittenHeader) {
  diskette::Record record;
  std::copy(kHeaderFixture.begin(), kHeaderFixture.end(), record.begin());
  const JournalHeader header = books::decodeHeader(record);
  EXPECT_EQ(3.0, header.nextRecord);
  EXPECT_EQ(110.0, header.totalReceipts);
  EXPECT_EQ(1.0, header.totalExpenditures);
  EXPECT_EQ(5, header.centreCount);
}

TEST(JournalHeaderLayout, CentreCountIsSixteenBitTwosComplement) {
  // -2 is 0xFFFE in sixteen bits, stored low byte first as FE FF.
  const diskette::Record record = books::encodeHeader({2, 0, 0, -2});
  EXPECT_EQ(0xFE, record[40]);
  EXPECT_EQ(0xFF, record[41]);
  EXPECT_EQ(-2, books::decodeHeader(record).centreCount);
  EXPECT_EQ(
      0x1234,
      books::decodeHeader(books::encodeHeader({2, 0, 0, 0x1234})).centreCount);
}

// An expenditure of -50 (a correction) with VAT 8.33 and every text field
// either cut or blank-filled.
const std::string kBookingFixture = recordFrom(
    std::string("15.03.  ") + "Miete, \"Pacht\" " + "A" + mbf(-50) + "12   " +
    "1" + "3 " + std::string(2, '\0') + mbf(8.33) + "G    ");

// The text is longer than its 15 bytes and is cut after the blank behind "Pacht"; the other texts
// but kind and vatKey are shorter than their fields and get trailing blanks.
JournalRecord exampleBooking() {
  JournalRecord booking;
  booking.date = "15.03.";
  booking.text = "Miete, \"Pacht\" und Nebenkosten";
  booking.kind = "A";
  booking.amount = -50;
  booking.receiptNo = "12";
  booking.vatKey = "1";
  booking.allocationKey = "3";
  booking.vatAmount = 8.33;
  booking.assignment = "G";
  return booking;
}

TEST(JournalRecordLayout, EncodesTextsCutAndBlankFilled) {
  EXPECT_EQ(kBookingFixture, bytesOf(books::encodeBooking(exampleBooking())));
}

TEST(JournalRecordLayout, NegativeAmountCarriesTheSignBit) {
  const diskette::Record record = books::encodeBooking(exampleBooking());
  // The amount starts at byte 24 and the VAT at byte 42; in an MBF number the sign is the top bit
  // of byte 6.
  EXPECT_EQ(0x80, record[24 + 6] & 0x80);
  EXPECT_EQ(0, record[42 + 6] & 0x80);
}

// Decoding does not trim: a date of six characters comes back with two blanks, so callers that
// compare or print fields have to allow for them.
TEST(JournalRecordLayout, DecodesFieldsWholeWithTrailingBlanks) {
  diskette::Record record;
  std::copy(kBookingFixture.begin(), kBookingFixture.end(), record.begin());
  const JournalRecord booking = books::decodeBooking(record);
  EXPECT_EQ("15.03.  ", booking.date);
  EXPECT_EQ("Miete, \"Pacht\" ", booking.text);
  EXPECT_EQ("A", booking.kind);
  EXPECT_DOUBLE_EQ(-50, booking.amount);
  EXPECT_EQ("12   ", booking.receiptNo);
  EXPECT_EQ("1", booking.vatKey);
  EXPECT_EQ("3 ", booking.allocationKey);
  EXPECT_DOUBLE_EQ(8.33, booking.vatAmount);
  EXPECT_EQ("G    ", booking.assignment);
}

// The texts are 15 and 5 bytes long in code page 437 and fill their fields exactly, so they come
// back without blanks. As UTF-8 the umlauts would take two bytes and the ends would be cut.
TEST(JournalRecordLayout, CodePage437TextsPassByteForByte) {
  JournalRecord booking;
  booking.text = "übertrag - Disk"_cp;
  booking.receiptNo = "übern"_cp;
  booking.amount = 12.345;
  const JournalRecord back =
      books::decodeBooking(books::encodeBooking(booking));
  EXPECT_EQ(std::string("übertrag - Disk"_cp), back.text);
  EXPECT_EQ(std::string("übern"_cp), back.receiptNo);
  EXPECT_EQ(12.345, back.amount);  // stored as typed, not rounded
}

TEST(JournalRecordLayout, ZeroRecordDecodesAsEmptyBooking) {
  const JournalRecord booking = books::decodeBooking(diskette::Record{});
  // The text comes back as eight zero bytes, not as an empty string.
  EXPECT_EQ(std::string(8, '\0'), booking.date);
  EXPECT_EQ(0.0, booking.amount);
  EXPECT_EQ(0.0, books::decodeHeader(diskette::Record{}).nextRecord);
}

// The names are the file names of every data diskette written so far: a
// changed letter would lose a month.
TEST(MonthNames, AreTheDiskettesFileNames) {
  // These are UTF-8, while monthNameOf returns code page 437, so the name is converted before the
  // comparison.
  const char *const expected[12] = {
      "JÄNNER", "FEBRUAR", "MÄRZ",      "APRIL",   "MAI",      "JUNI",
      "JULI",   "AUGUST",  "SEPTEMBER", "OKTOBER", "NOVEMBER", "DEZEMBER",
  };
  for (int month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    std::string_view name = books::monthNameOf(month);
    EXPECT_EQ(expected[month - 1], base::cp437ToUtf8(name));
    EXPECT_EQ("A:" + std::string(name), books::journalFileName(name));
  }
  // Code page 437 bytes, as the diskette's names are matched.
  EXPECT_EQ("J\x8eNNER", books::monthNameOf(1));
  EXPECT_EQ("M\x8eRZ", books::monthNameOf(3));
}

class MonthJournalTest : public testing::Test {
 protected:
  support::MemoryDiskette diskette;
  const std::string march{"MÄRZ"_cp};
};

TEST_F(MonthJournalTest, EntryCreatesTheFileUnderTheMonthName) {
  MonthJournal journal = MonthJournal::openForEntry(diskette, march);
  // A newly created file has no header record yet; it reads as zero and counts as a month without
  // bookings.
  EXPECT_EQ(0.0, journal.readHeader().nextRecord);
  EXPECT_LT(journal.lastBooking(), 2);
  journal.writeHeader({2, 0, 0, 0});
  journal.close();
  ASSERT_TRUE(diskette.file("MÄRZ").has_value());
  // One record: the header alone, since no booking was written.
  EXPECT_EQ(128u, diskette.file("MÄRZ")->size());
  EXPECT_EQ(0, diskette.openFileCount());
}

TEST_F(MonthJournalTest, BookingsWrittenForEntryReadBackForReading) {
  MonthJournal entry = MonthJournal::openForEntry(diskette, march);
  // The bookings go in before the header that counts them. If writing stops in between, the header
  // does not point past bookings that are missing.
  entry.writeBooking(2, exampleBooking());
  JournalRecord receipt;
  receipt.kind = "E";
  receipt.amount = 110;
  entry.writeBooking(3, receipt);
  entry.writeHeader({4, 110, -50, 3});
  entry.flushToDisk();
  entry.close();
  EXPECT_EQ(3 * 128u, diskette.file("MÄRZ")->size());
  // Record 2 starts at byte 128, right after the header.
  EXPECT_EQ(kBookingFixture, diskette.file("MÄRZ")->substr(128, 128));

  // Opening for reading must work without writing anything to the diskette.
  diskette.writeProtected = true;
  MonthJournal reader = MonthJournal::openForReading(diskette, march);
  EXPECT_EQ(3, reader.lastBooking());
  EXPECT_EQ("E", reader.readBooking(3).kind);
  EXPECT_DOUBLE_EQ(-50, reader.readBooking(2).amount);
  // Record 9 lies past the end of the three-record file and reads as zero bytes instead of
  // failing.
  EXPECT_EQ(std::string(128, '\0'), bytesOf(diskette.readRecord(1, 9)));
  reader.close();
}

TEST_F(MonthJournalTest, FullFileIsAcceptedUpToTheLastRecord) {
  // The highest nextRecord accepted: 6396 means the last booking is record 6395, and the file is
  // just that long. The damaged cases below show 6397 refused.
  std::string file = bytesOf(books::encodeHeader({6396, 0, 0, 0}));
  file.resize(6395 * 128, '\0');
  diskette.setFile("MÄRZ", file);
  MonthJournal journal = MonthJournal::openForReading(diskette, march);
  EXPECT_EQ(6395, journal.lastBooking());
}

// A month whose first booking was cut off before its header was written:
// the header is still zero bytes; the month counts as empty, and entry
// writes its first booking there again.
TEST_F(MonthJournalTest, FirstBookingCutOffBeforeItsHeaderLeavesAnEmptyMonth) {
  // The header is zero throughout. A nextRecord of zero is not enough by itself: the damaged cases
  // below include files with zero there but totals of 1 and 2, and those are refused.
  diskette.setFile("MÄRZ", std::string(128, '\0') + kBookingFixture);
  MonthJournal journal = MonthJournal::openForEntry(diskette, march);
  EXPECT_EQ(0.0, journal.readHeader().nextRecord);
  EXPECT_LT(journal.lastBooking(), books::kFirstBookingRecord);
}

struct DamagedCase {
  const char *what;
  double nextRecord;
  int records;  // the file's length in records, header included
};

class DamagedMonthFile : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedMonthFile, IsRefusedAndReportedWithTheFileUnchanged) {
  const DamagedCase &c = GetParam();
  support::MemoryDiskette diskette;
  std::string file = bytesOf(books::encodeHeader({c.nextRecord, 1, 2, 3}));
  // Bytes of 0x55 stand in for the bookings, so the file has content that a wrong write would
  // change. With one record the header stays alone.
  file.resize(c.records * 128, '\x55');
  diskette.setFile("MÄRZ", file);

  support::ScriptedBackend backend;
  screen::Console console(backend);
  support::MemoryPrinterSink sink;
  printer::Printer printer(sink);
  ui::RunState state(console, printer, diskette);
  state.monthName = "MÄRZ"_cp;

  // Both ways of opening must refuse the file, since entry could write over it and reading could
  // show wrong bookings.
  for (bool forEntry : {true, false}) {
    SCOPED_TRACE(forEntry ? "entry" : "reading");
    try {
      MonthJournal journal =
          forEntry ? MonthJournal::openForEntry(diskette, state.monthName)
                   : MonthJournal::openForReading(diskette, state.monthName);
      // The error may come from opening or from this call; the test accepts either, as long as it
      // arrives before a booking is used.
      journal.lastBooking();
      ADD_FAILURE() << "no error for " << c.what;
    } catch (const base::DeviceError &error) {
      EXPECT_EQ(base::ErrorCode::kDamagedMonthFile, error.code());
      EXPECT_EQ(ui::TrapOutcome::kMainMenu, ui::handleTrap(state, error));
    }
    // After the error has been handled no file may stay open, and the bytes must be the same as
    // before.
    EXPECT_EQ(0, diskette.openFileCount());
    EXPECT_EQ(file, diskette.file("MÄRZ"));
  }
  bool shown = false;
  for (int row = 1; row <= 25; ++row) {
    shown |= console.screen().rowUtf8(row).find("DATEI MÄRZ IST BESCHÄDIGT") !=
             std::string::npos;
  }
  EXPECT_TRUE(shown);
  // The message is held for a pause, so the user can read it before the main menu replaces it.
  EXPECT_FALSE(backend.pauses.empty());
}

// Record 1 is the header, so nextRecord must be at least 2 unless the month is empty. A nextRecord
// of 5 means bookings in records 2 to 4, which three records cannot hold. The case of 6397 has a
// file long enough, so the number itself is what gets refused.
INSTANTIATE_TEST_SUITE_P(
    Headers, DamagedMonthFile,
    testing::Values(DamagedCase{"one would overwrite the header", 1, 5},
                    DamagedCase{"a fraction", 2.5, 5},
                    DamagedCase{"negative", -3, 5},
                    DamagedCase{"beyond the last record", 6397, 6397},
                    DamagedCase{"huge", 1e30, 5},
                    DamagedCase{"file shorter than the header says", 5, 3},
                    DamagedCase{"header alone for one booking", 3, 1},
                    // Ten megabytes of other data with a zero at byte 7 were
                    // taken as an empty month and written over.
                    DamagedCase{"no bookings over a booking", 0, 2},
                    DamagedCase{"no bookings over many records", 0, 80000}));

// A copy of an old data diskette: raw code page 437 names, "SEPTEMBE" cut
// to eight characters, lower case. It is read as it is and left as it was.
TEST(MonthJournalOnOldDiskette, ReadsTheFilesUnderTheirOldNames) {
  namespace fs = std::filesystem;
  support::TempDirectory drive("kassabuch-old");
  // The header says nextRecord 3, yet two bookings follow it. lastBooking gives 2 below, so the
  // header decides and not the length of the file.
  const std::string march = kHeaderFixture + kBookingFixture + kBookingFixture;
  const std::string september = bytesOf(books::encodeHeader({2, 0, 0, 0}));
  drive.put("M\x8ERZ", march);
  drive.put("SEPTEMBE", september);
  drive.put("j\x84nner", bytesOf(books::encodeHeader({1, 0, 0, 0})));

  {
    // The inner scope ends the diskette's life before the files are compared, so anything it still
    // wrote on closing would show up.
    diskette::HostDiskette diskette(drive.string());
    MonthJournal marchFile = MonthJournal::openForReading(diskette, "MÄRZ"_cp);
    EXPECT_EQ(2, marchFile.lastBooking());
    EXPECT_EQ("Miete, \"Pacht\" ", marchFile.readBooking(2).text);
    marchFile.close();
    MonthJournal septemberFile =
        MonthJournal::openForReading(diskette, "SEPTEMBER");
    EXPECT_EQ(1, septemberFile.lastBooking());
    septemberFile.close();
    MonthJournal januaryFile =
        MonthJournal::openForEntry(diskette, "JÄNNER"_cp);
    try {
      // Opening succeeds here, and the check of the header throws: a nextRecord of 1 would put the
      // next booking over the header.
      januaryFile.readHeader();
      ADD_FAILURE() << "a header pointing at itself was accepted";
    } catch (const base::DeviceError &error) {
      EXPECT_EQ(base::ErrorCode::kDamagedMonthFile, error.code());
    }
    // The January journal was not closed after its error, so its file is given up here.
    diskette.abandonAllFiles();
  }
  EXPECT_EQ(march, drive.get("M\x8ERZ"));
  EXPECT_EQ(september, drive.get("SEPTEMBE"));
  // Still three files: opening under the full or upper-case names created no second one.
  EXPECT_EQ(3, std::distance(fs::directory_iterator(drive.path()),
                             fs::directory_iterator()));
}

// Amounts read from a file the program did not write can be as large as
// an MBF number holds; showing and printing them must not fail.
TEST(HugeMbfAmounts, AreShownAndPrintedWithoutACrash) {
  // mbfMax() is 2^127, about 1.7014e38. 2.9e-39 lies just under 2^-128, about 2.94e-39, the
  // smallest magnitude MBF holds apart from zero.
  for (double value :
       {1e15, 1.7e38, -1.7e38, books::mbfMax(), -books::mbfMax(), 2.9e-39}) {
    SCOPED_TRACE(value);
    const double amount = books::decodeMbf(books::encodeMbf(value));
    const base::AmountText printed = base::formatAmount(amount);
    EXPECT_FALSE(printed.text.empty());
    EXPECT_EQ(static_cast<int>(printed.text.size()), printed.length);
    // The picture has eight places, a point and two decimals, 11 characters. A number that does
    // not fit makes the text longer rather than being cut.
    const std::string shown = base::formatPicture(amount, "########.##");
    EXPECT_GE(shown.size(), 11u);
    // From 1e8 on the whole part needs nine digits, one more than the picture has, and a leading
    // percent sign marks the overflow.
    if (std::fabs(amount) >= 1e8) {
      EXPECT_EQ('%', shown[0]);
    }
  }
}

}  // namespace
