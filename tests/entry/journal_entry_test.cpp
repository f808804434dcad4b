/*
 * Runs whole booking dialogues from a scripted keyboard and checks what they leave behind: the
 * bytes of the month file, the screen, the running totals and the log. A month file is a header in
 * record 1 with the bookings from record 2 on, 128 bytes each, and the next record number in the
 * header decides how many of them count. Drive and dialogue state live on between run() calls
 * within a test, so a rejected booking can be offered again in a later run. Hooks on
 * drive.beforeWriteRecord observe or disturb the order in which log, record and header are
 * written.
 */
#include "entry/journal_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/device_error.h"
#include "books/vat_rates.h"
#include "support/entry_test_support.h"
#include "support/logged_entries.h"
#include "support/month_file.h"

namespace {
using namespace base::literals;
using entrytest::mbf;
using entrytest::zeros;

// MBF doubles, lowest byte first: the last byte is the exponent plus 128, the one before it the
// top of the mantissa, with the sign bit in place of its leading 1. For 110 that is 0x87 for 2^7
// and 0x5C read as 0xDC, so 220 / 256 * 128 = 110.
const std::string kMbf110 = mbf({0, 0, 0, 0, 0, 0, 0x5C, 0x87});
const std::string kMbf120 = mbf({0, 0, 0, 0, 0, 0, 0x70, 0x87});
const std::string kMbf10 = mbf({0, 0, 0, 0, 0, 0, 0x20, 0x84});
const std::string kMbf20 = mbf({0, 0, 0, 0, 0, 0, 0x20, 0x85});
const std::string kMbf3 = mbf({0, 0, 0, 0, 0, 0, 0x40, 0x82});
const std::string kMbf4 = mbf({0, 0, 0, 0, 0, 0, 0x00, 0x83});

/// `text` written over `base` from `column` on (code page 437).
std::string overlay(std::string_view base, int column, std::string_view text) {
  std::string row(base);
  // Columns count from 1, string positions from 0. The row keeps its width only if the text ends
  // within it and is in code page 437, one byte per cell; an umlaut in UTF-8 would take two and
  // shift the comparison.
  row.replace(column - 1, text.size(), text);
  return row;
}

// The frame as the screen books::layout gives it, before anything is written
// in.
const std::vector<std::string> kFrame = {
    std::string(
        "▌╔══════════════════════ J O U R N A L - E I N G A B E ══════════════════════╗▐ "_cp),
    std::string(
        "▌║ Datum :                    E : Ende der Eingabe      Eingabezeit:         ║▐ "_cp),
    std::string(
        "▌║    B e t r i e b s  -  A u s g a b e n                        U-Schlüssel ║▐ "_cp),
    std::string(
        "▌║                                                 M O N A T        0 = frei ║▐ "_cp),
    std::string(
        "▌║                                                                  1 = 10%  ║▐ "_cp),
    std::string(
        "▌║                                                                  2 = 20%  ║▐ "_cp),
    std::string(
        "▌║                                                                  3 = 32%  ║▐ "_cp),
    std::string(
        "▌╠════ Einnahmen ═══════════════════ Ausgaben ═══════════════ Kassastand ════╣▐ "_cp),
    std::string(
        "▌║                                                                           ║▐ "_cp),
    std::string(
        "▌╚═══════════════════════════════════════════════════════════════════════════╝▐ "_cp),
};

class JournalEntry : public entrytest::EntryTest {};

// The expected bytes spell out the record layout, so a changed width or order of fields shows up
// here even if reading and writing were changed together and still agreed.
TEST_F(JournalEntry, ReceiptAndExpenditureStoredAsRecordsAndHeader) {
  setCentres({"Büro", "Auto", "Lager"});
  lines({"3"});
  lines({"15", "12", "110", "1", "", "E", "Miete", "G", "J"});
  lines({"", "13", "120", "2", "", "A", "Benzin", "", "2", "J"});
  lines({"E"});
  run();

  // The header and two bookings: 3 * 128 bytes.
  ASSERT_EQ(384u, monthFile().size());
  // Next record 4, receipts 110, seven blanks and a zero byte, expenditures 120, eight zero bytes,
  // then the centre count 3 as two bytes, low byte first.
  EXPECT_EQ(kMbf4 + kMbf110 + "       " + zeros(1) + kMbf120 + zeros(8) +
                std::string("\x03\x00", 2) + zeros(86),
            recordBytes(1));
  // Date 8 bytes, text 15, kind 1, amount 8, receipt number 5, VAT key 1, centre 2, two zero
  // bytes, VAT amount 8 and assignment 5; zeros fill the rest up to 128. The VAT is the part
  // contained in the amount: 110 * 10 / 110 = 10.
  EXPECT_EQ("15      Miete          E" + kMbf110 + "12   1  " + zeros(2) +
                kMbf10 + "G    " + zeros(73),
            recordBytes(2));
  // In "22 " the first 2 is the VAT key and the second the centre. The date was answered with
  // Enter and repeats the 15 of the booking before.
  EXPECT_EQ("15      Benzin         A" + kMbf120 + "13   22 " + zeros(2) +
                kMbf20 + "     " + zeros(73),
            recordBytes(3));
  // The totals are written again before the date that ended the dialogue.
  EXPECT_EQ(overlay(overlay(overlay(kFrame[8], 6, "     110.00 "), 36,
                            "     120.00 "),
                    62, "     -10.00 "),
            console.screen().rowText(9));
}

// The screen is caught while the first date is being asked, when the frame is filled in but no
// field has an answer yet.
TEST_F(JournalEntry, ScreenFrameListLabelsAndColours) {
  setCentres({"Büro", "Auto", "Lager", "Bank", "Post"});
  lines({"3"});
  keys.mark("date");
  lines({"E"});
  run();
  const screen::VirtualScreen& s = keys.shots.at("date");
  // The parts the dialogue writes in are laid over a copy, as kFrame serves other tests too; index
  // 0 is screen row 1.
  std::vector<std::string> frame(kFrame.begin(), kFrame.end());
  frame[1] = overlay(overlay(frame[1], 12, "03-31-2026"), 70, "18:05:12");
  // The list puts four centres in a row, 11 columns apart from column 4 on, so the fifth starts
  // the next row.
  frame[3] = overlay(frame[3], 4, " 1 Büro"_cp);
  frame[3] = overlay(frame[3], 15, " 2 Auto");
  frame[3] = overlay(frame[3], 26, " 3 Lager");
  frame[3] = overlay(frame[3], 37, " 4 Bank");
  frame[4] = overlay(frame[4], 4, " 5 Post");
  frame[5] = overlay(frame[5], 53, "MÄRZ"_cp);
  for (int column : {6, 36, 62}) {
    frame[8] = overlay(frame[8], column, "       0.00 ");
  }
  for (int r = 1; r <= 10; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(frame[r - 1], s.rowText(r));
  }
  const std::string blank(80, ' ');
  EXPECT_EQ(overlay(blank, 1, "Datum"), s.rowText(15));
  EXPECT_EQ(overlay(blank, 1, "Beleg"), s.rowText(16));
  EXPECT_EQ(overlay(overlay(blank, 1, "Betrag"), 46, "Umsatzsteuer"),
            s.rowText(17));
  EXPECT_EQ(overlay(blank, 1, "Schlüssel "_cp), s.rowText(18));
  EXPECT_EQ(overlay(blank, 1, "E/A"), s.rowText(19));
  EXPECT_EQ(overlay(blank, 1, "Text"), s.rowText(20));
  EXPECT_EQ(overlay(blank, 1, "Zuordnung (G/W)"), s.rowText(21));
  EXPECT_EQ(blank, s.rowText(22));
  EXPECT_EQ(overlay(blank, 1, "Alles richtig (J/N)"), s.rowText(23));

  using screen::Color;
  // The colours are checked on both sides of an edge. The date fills columns 12 to 21, so column
  // 22 has the frame's colour again; a total fills columns 6 to 17, and the frame goes on at 18.
  EXPECT_EQ((Color{14, 4}), s.cell(1, 1).color);
  EXPECT_EQ((Color{14, 1}), s.cell(2, 12).color);
  EXPECT_EQ((Color{14, 1}), s.cell(2, 77).color);
  EXPECT_EQ((Color{14, 4}), s.cell(2, 22).color);
  EXPECT_EQ((Color{14, 4}), s.cell(4, 3).color);
  EXPECT_EQ((Color{14, 1}), s.cell(4, 4).color);
  EXPECT_EQ((Color{14, 1}), s.cell(5, 8).color);
  EXPECT_EQ((Color{14, 0}), s.cell(6, 53).color);
  EXPECT_EQ((Color{14, 0}), s.cell(9, 17).color);
  EXPECT_EQ((Color{14, 4}), s.cell(9, 18).color);
  EXPECT_EQ((Color{14, 0}), s.cell(15, 1).color);
  EXPECT_EQ(15, s.cursorRow);
  EXPECT_EQ(20, s.cursorColumn);
}

TEST_F(JournalEntry, SixteenCentresKeepTheirShortNamesInFourColumns) {
  setCentres({"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10",
              "a11", "a12", "a13", "a14", "a15", "a16"});
  lines({"3", "E"});
  run();
  const auto& s = console.screen();
  std::string row4 = kFrame[3], row6 = kFrame[5], row7 = kFrame[6];
  for (int slot = 0; slot < 4; ++slot) {
    // The numbers are right-aligned on this column, so the blank in front of them moves: for 1 it
    // goes to column 5 - 1 = 4, for 13 to 5 - 2 = 3. The names therefore begin at column 7 in
    // either case.
    int last = 5 + 11 * slot;  // the number's last digit
    std::string k1 = std::to_string(1 + slot), k9 = std::to_string(9 + slot),
                k13 = std::to_string(13 + slot);
    row4 =
        overlay(row4, last - static_cast<int>(k1.size()), " " + k1 + " a" + k1);
    row6 =
        overlay(row6, last - static_cast<int>(k9.size()), " " + k9 + " a" + k9);
    row7 = overlay(row7, last - static_cast<int>(k13.size()),
                   " " + k13 + " a" + k13);
  }
  // The month name stands in the same row as centres 9 to 12, to the right of the fourth column,
  // and must not be overwritten by the list.
  row6 = overlay(row6, 53, "MÄRZ"_cp);
  EXPECT_EQ(row4, s.rowText(4));
  EXPECT_EQ(row6, s.rowText(6));
  EXPECT_EQ(row7, s.rowText(7));
  EXPECT_EQ('a', s.cell(6, 7).character);
  EXPECT_EQ('a', s.cell(7, 7).character);
}

TEST_F(JournalEntry, WithoutCentreFilesNoticeAndStarForEveryExpenditure) {
  lines({"3", "1", "", "50", "0", "", "A", "Porto", "", "7", "J", "E"});
  run();
  EXPECT_EQ(" KEIN VERTEILER ANGELEGT ",
            console.screen().rowText(5).substr(24, 25));
  EXPECT_EQ((screen::Color{31, 1}), console.screen().cell(5, 25).color);
  // The answer 7 is neither refused nor kept: with no centres set up the expenditure goes under "*
  // ".
  EXPECT_EQ("* ", booking(2).allocationKey);
  EXPECT_EQ(0, header().centreCount);
  EXPECT_EQ(0, state.centres.centreCount);
}

TEST_F(JournalEntry, MissingShortNameFileMeansNoCentresEither) {
  setCentres({"Büro", "Auto"});
  // Taking away this one file after two centres were set up is enough to bring the count to 0, and
  // the answer 9 is then stored as "* " instead of being refused.
  drive.files.erase("KURZ");
  lines({"3", "1", "", "50", "0", "", "A", "Porto", "", "9", "J", "E"});
  run();
  EXPECT_EQ("* ", booking(2).allocationKey);
  EXPECT_EQ(0, header().centreCount);
}

TEST_F(JournalEntry, NewMonthLeftAtOnceHasHeaderTwoAndNoBookings) {
  lines({"3", "E"});
  run();
  // The next record is 2, the first one behind the header: six zero bytes borrowed from kMbf3,
  // then 0x00 and 0x82, which is 128 / 256 * 4 = 2. Totals and centre count are zero, and 8 + 8 +
  // 7 + 105 = 128 shows that the file is the header alone.
  EXPECT_EQ(kMbf3.substr(0, 6) + std::string("\x00\x82", 2) + zeros(8) +
                "       " + zeros(105),
            monthFile());
}

// Leaving at the month question happens before a file is made, whereas leaving at the date already
// leaves a header behind.
TEST_F(JournalEntry, EmptyMonthAnswerReturnsWithoutTouchingTheDrive) {
  lines({""});
  run();
  EXPECT_TRUE(drive.files.empty());
}

// Each script books one entry with three cost centres, after the month.
TEST_F(JournalEntry, LastEntryBlockRepeatsTheBookingAsTyped) {
  setCentres({"Büro", "Auto"});
  lines({"3", "15.03.1990", "12345678", "12,50", "2", "1", "A",
         "Zwanzig Zeichen Text", "G/W", "2"});
  keys.mark("after no");
  // The booking is rejected and never stored, yet the block shows it, so the block repeats the
  // answers and not a record.
  lines({"N"});
  keys.mark("block");
  lines({"E"});
  run();
  const auto& s = keys.shots.at("block");
  EXPECT_EQ(std::string(31, ' ') + "LETZTE EINTRAGUNG " + std::string(31, ' '),
            s.rowText(11));
  EXPECT_EQ(
      " DATUM    BELEG   B E T R A G    U-SCHL.  E/A        T E X T      G/W   "
      "A-SCHL. ",
      s.rowText(12));
  EXPECT_EQ(std::string(79, '-') + " ", s.rowText(13));
  // The hand-typed VAT key shows as typed; long values are cut at the next.
  EXPECT_EQ(
      "15.03.1990 12345678 12,50          2       A      Zwanzig Zeichen TG/W  "
      " "
      "  2    ",
      s.rowText(14));
  // The colour of the row ends at column 79, and column 80 keeps the plain background.
  EXPECT_EQ((screen::Color{14, 1}), s.cell(14, 79).color);
  EXPECT_EQ((screen::Color{14, 0}), s.cell(14, 80).color);
  EXPECT_EQ((screen::Color{14, 0}), s.cell(11, 40).color);
  // The confirmation answer is blanked; the date field waits again.
  EXPECT_EQ("Alles richtig (J/N)" + std::string(61, ' '), s.rowText(23));
  EXPECT_EQ(15, s.cursorRow);
}

TEST_F(JournalEntry, BrokenOffBookingOfferedInTheNextRun) {
  lines({"3", "15", "B7", "42,50", "2", "", "A", "Büro", "W", "*", "N", "E"});
  run();
  // The "N" leaves the month without a booking. The typed values stay in the dialogue state, and
  // the second run offers them although it opens another month.
  EXPECT_EQ(2, header().nextRecord);
  // Another month, Enter through every field but the text.
  lines({"4", "", "", "", "", "", "", "Bürobedarf", "", "", "J", "E"});
  run();
  books::JournalRecord b = booking(2, "APRIL");
  EXPECT_EQ("15      ", b.date);
  EXPECT_EQ("B7   ", b.receiptNo);
  EXPECT_DOUBLE_EQ(42.5, b.amount);
  EXPECT_EQ("2", b.vatKey);
  // This is 42.5 * 20 / 120 = 7.083, rounded to cents.
  EXPECT_DOUBLE_EQ(7.08, b.vatAmount);
  EXPECT_EQ("A", b.kind);
  EXPECT_EQ("* ", b.allocationKey);
  EXPECT_EQ("W    ", b.assignment);
}

TEST_F(JournalEntry, HandVatTakenOverFromAnUnstoredBookingInCents) {
  // The single-precision amount kept from the unstored booking went into
  // the record unrounded: 12.350000381... instead of 12.35.
  lines({"3", "5", "1", "100", "1", "12.345", "E", "T", "", "N", "E"});
  run();
  // Enter passes date, receipt, amount and key of the rejected booking. The VAT amount offered
  // next must be the one typed by hand, not the 9.09 that 100 at key 1 would give.
  lines({"3", "", "", "", ""});
  keys.mark("offered");
  lines({"", "", "T", "", "J", "E"});
  run();
  EXPECT_EQ(" 12.35", keys.shots.at("offered").rowText(17).substr(59, 6));
  // Comparing the encoded bytes allows no tolerance, so a value that is only close to 12.35 fails.
  EXPECT_EQ(books::encodeMbf(12.35), books::encodeMbf(booking(2).vatAmount));
  EXPECT_EQ(" ", booking(2).vatKey);
}

TEST_F(JournalEntry, DefaultsAfterStoringKeepDateReceiptAndKey) {
  lines({"3", "15", "B1", "100", "1", "", "E", "T", "G", "J"});
  keys.mark("next");
  // The amount was cleared: Enter is refused until one is typed.
  lines({"", "", "", "200", "", "", "E", "T2", "", "J", "E"});
  run();
  const auto& next = keys.shots.at("next");
  // The kept date, receipt number and key take effect on Enter without being shown: columns 20 to
  // 43 are blank in all these rows.
  for (int r = 15; r <= 21; ++r) {
    EXPECT_EQ(std::string(24, ' '), next.rowText(r).substr(19, 24)) << r;
  }
  EXPECT_EQ(std::string(18, ' '), next.rowText(17).substr(59, 18));
  books::JournalRecord b = booking(3);
  EXPECT_EQ("15      ", b.date);
  EXPECT_EQ("B1   ", b.receiptNo);
  EXPECT_EQ("1", b.vatKey);
  EXPECT_DOUBLE_EQ(200, b.amount);
  EXPECT_EQ("E", b.kind);
  // The "G" of the booking before is not carried over, so Enter stores five blanks.
  EXPECT_EQ("     ", b.assignment);
}

TEST_F(JournalEntry, TotalsCarryFractionsOfACent) {
  lines({"3", "1", "", "10.004", "0", "", "E", "T", "", "J"});
  lines({"", "", "10.004", "", "", "E", "T", "", "J", "E"});
  run();
  // The sum keeps 10.004 + 10.004 = 20.008 and is rounded only for display, to 20.01. Rounding
  // each amount first would end at 20.00.
  EXPECT_DOUBLE_EQ(20.008, header().totalReceipts);
  EXPECT_EQ("      20.01 ", console.screen().rowText(9).substr(5, 12));
}

TEST_F(JournalEntry, StartsFromTheHeaderOfTheMonth) {
  books::JournalHeader old;
  old.nextRecord = 3;
  old.totalReceipts = 500;
  old.totalExpenditures = 120.5;
  // The booking in the file has the amount 0, so the 500 on the screen can only come from the
  // header and not from adding up the records.
  drive.setFile(
      "MÄRZ",
      fixture::monthFile({fixture::record({"1", "", "", "E", 0, "", 0})}, old));
  lines({"3", "2", "", "99.5", "0", "", "A", "T", "", "", "J", "E"});
  run();
  EXPECT_EQ("     500.00          ", console.screen().rowText(9).substr(5, 21));
  EXPECT_EQ(4, header().nextRecord);
  EXPECT_DOUBLE_EQ(500, header().totalReceipts);
  // The old 120.5 plus the new 99.5.
  EXPECT_DOUBLE_EQ(220, header().totalExpenditures);
  EXPECT_EQ("1       ", booking(2).date);
  EXPECT_EQ("2       ", booking(3).date);
}

TEST_F(JournalEntry, ConfirmedBookingCountedBeforeTheNextField) {
  // The header was written only when the dialogue ended, so a dialogue
  // broken off (a killed terminal here) lost every booking made in it.
  lines({"3", "15", "1", "110", "1", "", "E", "Miete", "", "J"});
  // The script has no closing "E", so the scripted keyboard throws when the dialogue asks for the
  // next date. What the file holds at that moment is what a broken-off dialogue leaves.
  EXPECT_THROW(run(), support::ScriptRanDry);
  EXPECT_EQ(3, header().nextRecord);
  EXPECT_DOUBLE_EQ(110, header().totalReceipts);
  EXPECT_EQ("Miete          ", booking(2).text);
}

TEST_F(JournalEntry, DeviceErrorKeepsTheBookingsStoredBefore) {
  lines({"3", "15", "1", "110", "1", "", "E", "Miete", "", "J"});
  lines({"", "", "50", "", "", "E", "T", "", "J", "E"});
  // The hook runs just before a record is written, so the protection sets in at record 3, the
  // second booking, after the first one and its header have gone through.
  drive.beforeWriteRecord = [this](long record) {
    if (record == 3) drive.writeProtected = true;
  };
  try {
    run();
    ADD_FAILURE() << "the write-protected drive went unnoticed";
  } catch (const base::DeviceError& error) {
    EXPECT_EQ(70, error.code());
  }
  drive.writeProtected = false;
  EXPECT_EQ(3, header().nextRecord);
  // The total is 110 and not 160: a booking counts only when the header is written after its
  // record, and that step was never reached.
  EXPECT_DOUBLE_EQ(110, header().totalReceipts);
}

// What lies beyond the counted bookings (records an entry cut off left,
// records behind a zero header of the old program, part of a record a
// power cut stopped) was refused, or silently written over. Entry now
// takes the counted bookings and, before its first booking writes over
// what follows them, keeps the file as it was; a run that stores nothing
// keeps nothing, and a file without such bytes is never copied.
TEST_F(JournalEntry, BytesBeyondTheCountedBookingsAreKeptBeforeTheFirstWrite) {
  const std::string oneCounted = fixture::monthFile(
      {fixture::record({"1", "1", "Losung", "E", 10, "0", 0})});
  struct Case {
    const char* what;
    std::string file;
    bool booking;
    bool kept;
    // The record the booking must go to: 2 if the header counts none, 3 if it counts one.
    long firstRecord;
  };
  const Case cases[] = {
      {"zero header over records and a part one",
       zeros(128) + std::string(2 * 128 + 40, 'x'), true, true, 2},
      {"a part record after the counted booking", oneCounted + "yyy", true,
       true, 3},
      {"left at once", zeros(128) + std::string(128, 'x'), false, false, 2},
      {"nothing beyond", oneCounted, true, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drive.kept.clear();
    drive.setFile("MÄRZ", c.file);
    // Record numbers begin at 1, so 0 can mean that nothing has been written yet.
    long firstWrite = 0;
    std::size_t keptAtFirstWrite = 0;
    // The hook is set anew for each case because it refers to variables of this pass. It notes
    // only the first write, together with the number of copies kept by then; a copy made later
    // would already contain the new booking.
    drive.beforeWriteRecord = [&](long record) {
      if (firstWrite != 0) return;
      firstWrite = record;
      keptAtFirstWrite = drive.kept.size();
    };
    lines({"3"});
    if (c.booking) lines({"15", "2", "20", "0", "", "E", "Ware", "", "J"});
    lines({"E"});
    run();
    // An assertion, not an expectation, because the code below reads kept[0], which must exist.
    ASSERT_EQ(c.kept ? 1u : 0u, drive.kept.size());
    if (c.kept) {
      EXPECT_EQ(1u, keptAtFirstWrite);
      EXPECT_EQ(c.file, drive.kept[0].at(std::string("MÄRZ"_cp)));
    }
    if (c.booking) {
      // The first write is the booking's own record, so the header is not touched before it.
      EXPECT_EQ(c.firstRecord, firstWrite);
      EXPECT_EQ(c.firstRecord + 1, header().nextRecord);
      EXPECT_EQ("Ware           ", booking(c.firstRecord).text);
    } else {
      // The first 128 bytes are left out, as the header may be written on leaving; the bytes
      // behind it must be unchanged.
      EXPECT_EQ(c.file.substr(128), monthFile().substr(128));
    }
  }
}

// Each stored booking is one log entry naming the record's bytes as the
// file then holds them and the header written after it; the header write
// at the end of the dialogue changes no totals and logs nothing.
TEST_F(JournalEntry, EachBookingIsLoggedWithItsRecordAndTheNewHeader) {
  setCentres({"Büro", "Auto", "Lager"});
  lines({"3"});
  lines({"15", "12", "110", "1", "", "E", "Miete", "G", "J"});
  lines({"", "13", "120,5", "2", "", "A", "Benzin", "", "2", "J"});
  lines({"E"});
  run();

  const std::vector<books::LogEntry> entries = support::loggedEntries(drive);
  ASSERT_EQ((std::vector<std::string>{"begin", "booking", "booking"}),
            support::loggedEvents(entries));
  struct Logged {
    long record;
    const char* receipts;
    const char* expenditures;
  };
  // The totals are logged after each booking and as plain numbers, so the typed "120,5" appears as
  // "120.5".
  const Logged logged[] = {{2, "110", "0"}, {3, "110", "120.5"}};
  for (std::size_t n = 0; n < std::size(logged); ++n) {
    SCOPED_TRACE(n);
    // The "begin" entry is at index 0, which puts booking n at n + 1.
    const books::LogEntry& entry = entries[n + 1];
    const Logged& want = logged[n];
    EXPECT_EQ("2026-03-31T18:05:12", entry.time);
    EXPECT_EQ("03", support::valueOf(entry, "month"));
    EXPECT_EQ(std::to_string(want.record), support::valueOf(entry, "record"));
    // The digest is taken from the file after the run, so the entry must describe the bytes that
    // were really written.
    EXPECT_EQ(support::digestOf(recordBytes(want.record)),
              support::valueOf(entry, "sha256"));
    EXPECT_EQ(std::to_string(want.record + 1), support::valueOf(entry, "next"));
    EXPECT_EQ(want.receipts, support::valueOf(entry, "receipts"));
    EXPECT_EQ(want.expenditures, support::valueOf(entry, "expenditures"));
  }
}

// The entry must be on the drive before the record is written: a power cut
// between the two leaves a logged booking that never reached the file
// (unfinished), never a booking that the log does not know (tampering).
TEST_F(JournalEntry, TheBookingIsLoggedBeforeItsRecordIsWritten) {
  setCentres({"Büro"});
  std::vector<std::string> loggedRecords;
  drive.beforeWriteRecord = [&](long record) {
    // The hook also runs for the header, which has no booking entry of its own, so only booking
    // records are looked at.
    if (record == books::kHeaderRecord) return;
    const std::vector<books::LogEntry> entries = support::loggedEntries(drive);
    // The last log entry must already name the record about to be written. If it were logged
    // afterwards, the entry found before record 3 would still name 2. An empty log gives "", since
    // back() needs at least one entry.
    loggedRecords.push_back(
        entries.empty() ? "" : support::valueOf(entries.back(), "record"));
  };
  lines({"3"});
  lines({"15", "1", "10", "1", "", "E", "Losung", "", "J"});
  lines({"", "2", "20", "1", "", "E", "Losung", "", "J", "E"});
  run();
  EXPECT_EQ((std::vector<std::string>{"2", "3"}), loggedRecords);
}

// Looking at a month and leaving it, or finding the month file as it was,
// changes no books: there is no log afterwards either.
TEST_F(JournalEntry, ADialogueThatBooksNothingLogsNothing) {
  setCentres({"Büro"});
  lines({"3", "E"});
  run();
  // The second run opens a month that already holds a booking, so both making a new file and
  // reading an old one are covered.
  drive.setFile("APRIL", fixture::monthFile({fixture::record(
                             {"1", "1", "Losung", "E", 10, "0", 0})}));
  lines({"4", "E"});
  run();
  EXPECT_FALSE(drive.file("PROTOKOL"));
}

// Germany lowered its rates from 1 July to 31 December 2020: each month is
// booked, shown and refused at the rates of that month in the books' year.
TEST_F(JournalEntry, BooksAndShowsTheRatesOfItsMonthInTheBooksYear) {
  std::string error;
  // The rates in front of the first semicolon hold until the first date, and each later group
  // replaces them from its date on.
  state.vatRates = *books::VatRates::parse(
      "7 19 0; 2020-07-01 5 16 0; 2021-01-01 7 19 0", error);
  // The clock of these tests stands in 2026, when July would be at 19% again. The expected 16% can
  // only come from the books' year.
  state.booksYear = 2020;
  struct Case {
    const char* month;
    const char* utf8Name;
    std::array<const char*, 3> legend;
    const char* message;
    // The VAT contained in 107 at key 1 and in 119 at key 2. In June that is 7 and 19, in July 107
    // * 5 / 105 = 5.10 and 119 * 16 / 116 = 16.41.
    double vatAt1, vatAt2;
  };
  const Case cases[] = {
      {"6",
       "JUNI",
       {"1 = 7%  ", "2 = 19% ", "3 = 0%  "},
       "USt-Satz: 0=USt-frei 1=7% 2=19% 3=0%  ",
       7,
       19},
      {"7",
       "JULI",
       {"1 = 5%  ", "2 = 16% ", "3 = 0%  "},
       "USt-Satz: 0=USt-frei 1=5% 2=16% 3=0%  ",
       5.10,
       16.41},
  };
  // Each case has a month file of its own, so both find their bookings in records 2 and 3 without
  // the drive being cleared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8Name);
    lines({c.month});
    keys.mark("screen");
    lines({"1", "B", "107", "4"});
    keys.mark("refused");
    lines({"1", "", "E", "Losung", "", "J"});
    lines({"", "", "119", "2", "", "E", "Losung", "", "J", "E"});
    run();
    const screen::VirtualScreen& s = keys.shots.at("screen");
    // The legend and the frame's right edge behind it.
    for (int key = 1; key <= 3; ++key) {
      // Keys 1 to 3 stand in rows 5 to 7, which are kFrame[4] to kFrame[6]. The legend texts are
      // padded to eight characters so that a short "7%" also covers the end of the frame's "10%".
      EXPECT_EQ(overlay(kFrame[3 + key], 69, c.legend[key - 1]).substr(60),
                s.rowText(4 + key).substr(60));
    }
    EXPECT_EQ(c.message, keys.shots.at("refused").rowText(22).substr(39, 38));
    EXPECT_DOUBLE_EQ(c.vatAt1, booking(2, c.utf8Name).vatAmount);
    EXPECT_DOUBLE_EQ(c.vatAt2, booking(3, c.utf8Name).vatAmount);
  }
}

}  // namespace
