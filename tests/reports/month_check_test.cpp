/*
 * Runs reports::MonthCheck over months built in memory and compares its findings with exact kinds,
 * record numbers and German sentences. A test builds or spoils a Month; check() then encodes its
 * header, measures it against a file length, feeds in the bookings up to the record header()
 * returns and takes the findings from finish(). cleanMarch() is the common starting point, and its
 * amounts recur in the expected sentences, so a change to one booking can alter several
 * expectations. After a change to the bookings the header has to be counted again, or its totals
 * may disagree and add a finding.
 */
#include "reports/month_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "books/vat.h"
#include "support/month_file.h"

namespace {

using namespace base::literals;
using reports::FindingKind;

// A March as journal entry leaves it: the header counts every booking.
struct Month {
  std::vector<books::JournalRecord> bookings;
  books::JournalHeader header;
  /// The file's length in records; 0 for header and bookings exactly.
  long recordCount = 0;

  // Replaces the whole header, so values set in it by hand before the call are lost.
  void countInHeader() { header = fixture::countedHeader(bookings); }
};

// Receipts come to 120 - 50 + 110 = 180, expenditures to 12.346 + 50 + 7.5 = 69.846, printed as
// 69,85. The cash runs 120, 107.654, 57.654, 7.654, 0.154 and 110.154, so after record 6 it is
// barely above zero: an expenditure raised by 16 cents would already bring a balance finding.
Month cleanMarch() {
  Month m;
  m.bookings = {
      fixture::record({"1", "1", "Tageslosung", "E", 120, "2", 20}),
      fixture::record(
          {"02.03.", "A-7", "Büromaterial"_cp, "A", 12.346, "2", 2.06, " 1"}),
      fixture::record({"15", "13", "Storno", "E", -50, "1", -4.55}),
      fixture::record({"15.03.", "9", "Miete", "A", 50, "3", 12.12, "2"}),
      fixture::record({"20", "", "Porto", "A", 7.5, " ", 1.23, "2"}),
      fixture::record({"31", "14", "Ware", "E", 110, "1", 10}),
  };
  m.countInHeader();
  return m;
}

std::vector<reports::Finding> check(const Month& m, int centreCount = 2,
                                    double openingBalance = 0) {
  reports::MonthCheck check(3, centreCount, openingBalance);
  // The header adds one record to the bookings. A recordCount other than 0 sets the length
  // instead: with 5 the file ends at record 5, though the Month still holds bookings up to record
  // 7.
  long count =
      m.recordCount ? m.recordCount : static_cast<long>(m.bookings.size()) + 1;
  // header() has to come first, as it gives the last record to check. When it returns 1, no
  // booking is to be read and the loop is skipped.
  long last = check.header(books::measureMonth(books::encodeHeader(m.header),
                                               count * fixture::kRecordBytes));
  for (long r = 2; r <= last; ++r) {
    // Relies on last being at most bookings.size() + 1, since operator[] does not check the index.
    check.booking(r, m.bookings[static_cast<std::size_t>(r - 2)]);
  }
  return check.finish();
}

std::string describe(const std::vector<reports::Finding>& findings) {
  std::string out;
  for (const auto& f : findings) {
    out += std::to_string(f.record) + ": " + f.text + "\n";
  }
  return out;
}

TEST(MonthCheck, CleanMonthHasNoFinding) {
  EXPECT_EQ("", describe(check(cleanMarch())));
}

// Each case spoils the clean month in one place; the header is counted
// again afterwards unless the case is about the header.
struct SeededCase {
  const char* what;
  std::function<void(Month&)> spoil;
  // True leaves the header as spoil made it, or as counted before the fault; counting again would
  // undo a fault seeded in the header itself.
  bool keepHeader;
  long record;
  FindingKind kind;
  const char* sentence;
};

books::JournalRecord& at(Month& m, long record) {
  return m.bookings[static_cast<std::size_t>(record - 2)];
}

// The receipts of 190,-- are 180 + 10, and 69.846 - 0.01 = 69.836 prints as 69,84. VAT is
// contained in the gross amount, so key 3 at 32 % gives 50 * 32 / 132 = 12.12, and 12.14 is two
// cents away. Dates are written at their full width of eight characters; the sentences leave out
// the padding.
const SeededCase kSeeded[] = {
    {"next record not a record number",
     [](Month& m) { m.header.nextRecord = 4.5; }, true, 1,
     FindingKind::kHeaderRecord,
     "Der Kopfsatz nennt als nächsten Satz 4.5, möglich sind 2 bis 6396; die "
     "Buchungen sind nicht geprüft."},
    {"next record beyond the file", [](Month& m) { m.recordCount = 5; }, true,
     1, FindingKind::kHeaderRecord,
     "Der Kopfsatz nennt Buchungen bis Satz 7, die Datei reicht aber nur bis "
     "Satz 5."},
    {"receipts total off", [](Month& m) { m.header.totalReceipts += 10; }, true,
     1, FindingKind::kHeaderTotals,
     "Die Einnahmen im Kopfsatz (190,--) weichen von der Summe der Einnahmen "
     "(180,--) ab."},
    {"expenditures total off by a cent",
     [](Month& m) { m.header.totalExpenditures -= 0.01; }, true, 1,
     FindingKind::kHeaderTotals,
     "Die Ausgaben im Kopfsatz (69,84) weichen von der Summe der Ausgaben "
     "(69,85) ab."},
    {"day beyond the month", [](Month& m) { at(m, 4).date = "32      "; },
     false, 4, FindingKind::kDate,
     "Das Datum „32“ nennt keinen Tag des Monats."},
    {"no date", [](Month& m) { at(m, 4).date = "        "; }, false, 4,
     FindingKind::kDate, "Das Datum „“ nennt keinen Tag des Monats."},
    {"day of another month", [](Month& m) { at(m, 5).date = "15.04.  "; },
     false, 5, FindingKind::kDate, "Das Datum „15.04.“ liegt nicht im MÄRZ."},
    {"date runs backwards", [](Month& m) { at(m, 5).date = "3.03.   "; }, false,
     5, FindingKind::kDateOrder,
     "Das Datum „3.03.“ liegt vor dem der Buchung in Satz 4 („15“)."},
    // The same day again is no finding (see "same day twice" below).
    {"date a day before the one above it",
     [](Month& m) { at(m, 6).date = "14      "; }, false, 6,
     FindingKind::kDateOrder,
     "Das Datum „14“ liegt vor dem der Buchung in Satz 5 („15.03.“)."},
    {"kind in lower case", [](Month& m) { at(m, 3).kind = "a"; }, false, 3,
     FindingKind::kKind,
     "Die Art „a“ ist weder E (Einnahme) noch A (Ausgabe)."},
    {"VAT key beyond 3", [](Month& m) { at(m, 7).vatKey = "4"; }, false, 7,
     FindingKind::kVatKey,
     "Den USt-Schlüssel „4“ gibt es nicht (0 bis 3, leer bei händischer "
     "Umsatzsteuer)."},
    {"VAT two cents off", [](Month& m) { at(m, 5).vatAmount = 12.14; }, false,
     5, FindingKind::kVatAmount,
     "Die Umsatzsteuer 12,14 weicht um mehr als einen Cent von 12,12 ab, die "
     "der Schlüssel 3 für 50,-- ergibt."},
    {"VAT on an exempt key", [](Month& m) { at(m, 7).vatKey = "0"; }, false, 7,
     FindingKind::kVatAmount,
     "Die Umsatzsteuer 10,-- weicht um mehr als einen Cent von 0,-- ab, die "
     "der Schlüssel 0 für 110,-- ergibt."},
    {"cost centre not set up", [](Month& m) { at(m, 5).allocationKey = "3 "; },
     false, 5, FindingKind::kCostCentre,
     "Die Ausgabe hat keine angelegte Kostenstelle (Schlüssel „3“, angelegt "
     "sind 1 bis 2)."},
    {"expenditure booked without cost centres",
     [](Month& m) { at(m, 3).allocationKey = "* "; }, false, 3,
     FindingKind::kCostCentre,
     "Die Ausgabe hat keine angelegte Kostenstelle (Schlüssel „*“, angelegt "
     "sind 1 bis 2)."},
    {"expenditure without any key",
     [](Month& m) { at(m, 3).allocationKey = "  "; }, false, 3,
     FindingKind::kCostCentre,
     "Die Ausgabe hat keine angelegte Kostenstelle (kein Schlüssel, angelegt "
     "sind 1 bis 2)."},
    {"control byte in a text",
     [](Month& m) { at(m, 6).text = fixture::field("Po\x0cto", 15); }, false, 6,
     FindingKind::kControlByte,
     "Im Feld Text steht an Stelle 3 ein Steuerzeichen (Code 12)."},
    {"escape in a receipt number",
     [](Month& m) {
       // The literal is split because a hex escape takes in every hex digit after it: in one
       // piece, \x1b1 would be a single escape too large for a char.
       at(m, 2).receiptNo =
           "\x1b"
           "1   ";
     },
     false, 2, FindingKind::kControlByte,
     "Im Feld Beleg steht an Stelle 1 ein Steuerzeichen (Code 27)."},
};

TEST(MonthCheck, EachSeededFaultGivesItsOneFinding) {
  for (const SeededCase& c : kSeeded) {
    SCOPED_TRACE(c.what);
    Month m = cleanMarch();
    c.spoil(m);
    if (!c.keepHeader) m.countInHeader();
    auto findings = check(m);
    // ASSERT, not EXPECT, because findings[0] below would be out of range without a finding. It
    // ends the whole test, so later cases do not run after a wrong count.
    ASSERT_EQ(1u, findings.size()) << describe(findings);
    EXPECT_EQ(c.kind, findings[0].kind);
    EXPECT_EQ(c.record, findings[0].record);
    EXPECT_EQ(3, findings[0].month);
    EXPECT_EQ(c.sentence, findings[0].text);
  }
}

TEST(MonthCheck, WhatJournalEntryMayWriteIsNoFinding) {
  struct Case {
    const char* what;
    std::function<void(Month&)> change;
    int centreCount;
  };
  // These lie on the accepted side of the limits in kSeeded: 12.13 is one cent from 12.12, where
  // 12.14 is reported. With no centres set up, the key * passes, and so does the key 2 that
  // records 5 and 6 still carry.
  const Case cases[] = {
      {"VAT exactly a cent off", [](Month& m) { at(m, 5).vatAmount = 12.13; },
       2},
      {"hand-typed VAT of any amount",
       [](Month& m) { at(m, 6).vatAmount = 99; }, 2},
      {"expenditures marked * while no cost centres are set up",
       [](Month& m) { at(m, 3).allocationKey = "* "; }, 0},
      {"receipt carrying a cost centre typed before it became one",
       [](Month& m) { at(m, 4).allocationKey = "9 "; }, 2},
      {"zero bytes of a field never set",
       [](Month& m) { at(m, 2).assignment = std::string(5, '\0'); }, 2},
      {"same day twice", [](Month& m) { at(m, 6).date = "15      "; }, 2},
      {"key typed as 2 and a number after it",
       [](Month& m) { at(m, 5).allocationKey = "2x"; }, 2},
      {"a new month's all-zero header",
       [](Month& m) {
         m.bookings.clear();
         m.header = {};
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Month m = cleanMarch();
    c.change(m);
    // A nextRecord of 0 marks the new month's header, which has to stay all zero; counting would
    // overwrite it.
    if (m.header.nextRecord != 0) m.countInHeader();
    EXPECT_EQ("", describe(check(m, c.centreCount)));
  }
}

// 120 - 12.346 - 50 = 57.654, then a rent of 100 takes the cash below
// zero, and the postage lower still, before the goods bring it back.
Month dippingMarch() {
  Month m = cleanMarch();
  at(m, 5).amount = 100;
  // The VAT has to follow the new amount: the 12.12 left from 50 would add a VAT finding.
  at(m, 5).vatAmount = books::computeVat(100, "3");
  m.countInHeader();
  return m;
}

// After record 5 the cash is 57.654 - 100 = -42.346, printed as -42,35; the postage of 7.5 takes
// it to -49.846, or -49,85. The finding belongs to the first record below zero and names the
// lowest in its text.
TEST(MonthCheck, NegativeBalanceNamesItsFirstBookingAndTheLowest) {
  auto findings = check(dippingMarch());
  ASSERT_EQ(1u, findings.size()) << describe(findings);
  EXPECT_EQ(FindingKind::kNegativeBalance, findings[0].kind);
  EXPECT_EQ(5, findings[0].record);
  EXPECT_EQ(
      "Der Kassastand steht nach dieser Buchung unter null (-42,35); am "
      "tiefsten steht er im MÄRZ nach Satz 6 bei -49,85.",
      findings[0].text);
}

// The cash counts in cents: half a cent below zero still prints as 0,--,
// a thousandth more is the first cent below it.
TEST(MonthCheck, CashIsBelowZeroOnlyBeyondHalfACent) {
  struct Case {
    double paid;
    const char* findings;
  };
  // Where the first booking below zero is also the lowest point, the sentence ends after the
  // amount, as in the second case.
  const Case cases[] = {
      {0.005, ""},
      {0.006,
       "2: Der Kassastand steht nach dieser Buchung unter null (-0,01).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paid);
    Month m;
    m.bookings = {
        fixture::record({"2", "1", "Porto", "A", c.paid, " ", 0, "1 "})};
    m.countInHeader();
    EXPECT_EQ(c.findings, describe(check(m)));
  }
}

TEST(MonthCheck, BalanceStartsFromTheCashTheMonthBeginsWith) {
  // The opening balance lifts the lowest point to 49.85 - 49.846 = 0.004, so the cash stays above
  // zero.
  EXPECT_EQ("", describe(check(dippingMarch(), 2, 49.85)));
}

TEST(MonthCheck, ContinuedMonthComparesOnlyTheBalanceWithItsHeader) {
  // The full diskette held 5000 of receipts and 3000 of expenditures; the
  // header of the fresh one keeps both, the carry-over books the 2000.
  Month m;
  m.bookings = {fixture::carryOver("28.03.", 2000),
                fixture::record({"29", "1", "Losung", "E", 300, "0", 0}),
                fixture::record({"30", "2", "Ware", "A", 2100, "0", 0, "1 "})};
  // Set by hand, since totals counted from these bookings would lack what the full diskette held.
  // 5000 + 300 = 5300 and 3000 + 2100 = 5100 leave 200, which equals 2000 + 300 - 2100 from the
  // bookings. A nextRecord of 5 counts records 2 to 4.
  m.header.nextRecord = 5;
  m.header.totalReceipts = 5300;
  m.header.totalExpenditures = 5100;
  EXPECT_EQ("", describe(check(m)));

  m.header.totalExpenditures = 5000;
  auto findings = check(m);
  ASSERT_EQ(1u, findings.size()) << describe(findings);
  EXPECT_EQ(FindingKind::kHeaderTotals, findings[0].kind);
  EXPECT_EQ(
      "Einnahmen weniger Ausgaben im Kopfsatz (300,--) weichen vom Saldo der "
      "Buchungen mit dem Übertrag (200,--) ab.",
      findings[0].text);
}

// What lies behind the counted bookings was not a finding, and a zero
// header over records or a part record made the other commands refuse the
// month while the check found nothing. Each file here gets one finding
// that says what is there, and the bookings checked are the counted ones
// the file holds whole.
TEST(MonthCheck, NamesWhatLiesBeyondTheCountedBookingsAndEveryFault) {
  const std::string zero(128, '\0');
  // Next record 4 counts records 2 and 3. The zero totals raise no finding below, where no
  // bookings are passed in.
  const std::string counted =
      fixture::recordBytes(books::encodeHeader({4, 0, 0, 0}));
  // Counts no booking, yet is not all zero, which sets it apart from a new month's header.
  const std::string written =
      fixture::recordBytes(books::encodeHeader({0, 5, 0, 0}));
  struct Case {
    const std::string& header;
    long fileBytes;
    long checkedTo;
    long record;
    FindingKind kind;
    const char* sentence;  // nullptr: no finding
  };
  // With 128 bytes to a record, 6 * 128 + 40 holds records 1 to 6 whole and 40 bytes of a seventh.
  // Bookings are counted to record 3, so 4, 5 and 6 are the three whole records left over, and the
  // finding names 4. With 2 * 128 + 10 the file breaks off inside the counted record 3, so
  // checking stops at 2.
  const Case cases[] = {
      {zero, 0, 1, 0, FindingKind::kHeaderRecord, nullptr},
      {zero, 128, 1, 0, FindingKind::kHeaderRecord, nullptr},
      {counted, 3 * 128, 3, 0, FindingKind::kHeaderRecord, nullptr},
      {zero, 2 * 128, 1, 2, FindingKind::kBeyondLastBooking,
       "Die Datei enthält hinter dem Kopfsatz, der keine Buchung zählt, noch "
       "1 ganzen Satz; das zählt nicht zu den Buchungen, und die nächste "
       "Journaleingabe schreibt darüber, nachdem sie eine Kopie der Datei "
       "aufbewahrt hat."},
      {counted, 6 * 128 + 40, 3, 4, FindingKind::kBeyondLastBooking,
       "Die Datei enthält hinter der letzten gezählten Buchung (Satz 3) noch "
       "3 ganze Sätze und 40 Bytes eines angefangenen Satzes; das zählt nicht "
       "zu den Buchungen, und die nächste Journaleingabe schreibt darüber, "
       "nachdem sie eine Kopie der Datei aufbewahrt hat."},
      {zero, 128 + 1, 1, 2, FindingKind::kBeyondLastBooking,
       "Die Datei enthält hinter dem Kopfsatz, der keine Buchung zählt, noch "
       "1 Byte eines angefangenen Satzes; das zählt nicht zu den Buchungen, "
       "und die nächste Journaleingabe schreibt darüber, nachdem sie eine "
       "Kopie der Datei aufbewahrt hat."},
      {counted, 2 * 128 + 10, 2, 1, FindingKind::kHeaderRecord,
       "Der Kopfsatz nennt Buchungen bis Satz 3, die Datei reicht aber nur "
       "bis Satz 2 und 10 Bytes des Satzes 3."},
      {written, 2 * 128, 1, 1, FindingKind::kHeaderRecord,
       "Der Kopfsatz zählt keine Buchung, ist aber nicht leer, und die Datei "
       "enthält hinter ihm noch 1 ganzen Satz; so beginnt die Journaleingabe "
       "keinen Monat, die Buchungen sind nicht geprüft."},
      {zero, 100, 1, 1, FindingKind::kHeaderRecord,
       "Die Datei endet nach 100 Bytes mitten im Kopfsatz; die Buchungen sind "
       "nicht geprüft."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileBytes) + " bytes");
    diskette::Record header;
    std::copy(c.header.begin(), c.header.end(), header.begin());
    reports::MonthCheck check(3, 0, 0);
    EXPECT_EQ(c.checkedTo,
              check.header(books::measureMonth(header, c.fileBytes)));
    auto findings = check.finish();
    if (c.sentence == nullptr) {
      EXPECT_EQ("", describe(findings));
      continue;
    }
    ASSERT_EQ(1u, findings.size()) << describe(findings);
    EXPECT_EQ(c.record, findings[0].record);
    EXPECT_EQ(c.kind, findings[0].kind);
    EXPECT_EQ(c.sentence, findings[0].text);
  }
}

TEST(MonthCheck, ShortFileIsCheckedAsFarAsItGoesInRecordOrder) {
  Month m = cleanMarch();
  at(m, 3).vatKey = "7";
  at(m, 2).date = "0       ";
  m.countInHeader();
  // The file now ends at record 4 while the header counts to 7. Exactly three findings also means
  // that the header's totals are not reported as differing from the part that was read.
  m.recordCount = 4;
  auto findings = check(m);
  ASSERT_EQ(3u, findings.size()) << describe(findings);
  EXPECT_EQ(FindingKind::kHeaderRecord, findings[0].kind);
  EXPECT_EQ(FindingKind::kDate, findings[1].kind);
  EXPECT_EQ(2, findings[1].record);
  EXPECT_EQ(FindingKind::kVatKey, findings[2].kind);
}

// Rates are tenths of a percent for keys 1, 2 and 3, so 190 is 19 %. The VAT contained in 119 is
// then 119 * 19 / 119 = 19, but 119 * 20 / 120 = 19.83 at the delivered 20 %; likewise 107 holds 7
// at 7 % and 9.73 at 10 %.
TEST(MonthCheck, VatAgreesWithTheKeysRateInTheMonth) {
  Month m;
  m.bookings = {fixture::record({"1", "1", "Losung", "E", 119, "2", 19}),
                fixture::record({"2", "2", "Buch", "E", 107, "1", 7})};
  m.countInHeader();
  auto checkAt = [&m](const books::KeyRates& rates) {
    reports::MonthCheck check(3, 0, 0, rates);
    check.header(books::measureMonth(books::encodeHeader(m.header),
                                     3 * fixture::kRecordBytes));
    check.booking(2, m.bookings[0]);
    check.booking(3, m.bookings[1]);
    return describe(check.finish());
  };
  EXPECT_EQ("", checkAt({70, 190, 0}));
  EXPECT_EQ(
      "2: Die Umsatzsteuer 19,-- weicht um mehr als einen Cent von 19,83 ab, "
      "die der Schlüssel 2 für 119,-- ergibt.\n"
      "3: Die Umsatzsteuer 7,-- weicht um mehr als einen Cent von 9,73 ab, "
      "die der Schlüssel 1 für 107,-- ergibt.\n",
      checkAt(books::kDeliveredRates));
}

}  // namespace
