/*
 * Checks how a month's bookings become a DATEV batch, and what the user is told when a booking
 * cannot go in unchanged. fixture::monthBatch returns the bytes, the notices and a possible
 * refusal; extf::read then parses the bytes again. Most tests compare the parsed lines, cut down
 * by linesOf(), and the notices, put together by joined(). The header and one complete line are
 * also compared byte for byte, so that the reader cannot hide a change in the format.
 */
#include "reports/datev_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "books/vat.h"
#include "support/datev_fixture.h"
#include "support/extf_reader.h"
#include "support/month_file.h"

namespace {

using namespace base::literals;

// What the reader gives back of the lines, for comparing.
struct Line {
  // The expected amounts carry no sign. A negative booking changes the side instead: a receipt of
  // -119 is 11900 on 'H'.
  long long cents;
  // Seen from the cash account: 'S' (debit) for money coming in, 'H' (credit) for money going out.
  char side;
  long counterAccount;
  std::string buKey;
  bool operator==(const Line&) const = default;
};

// Keeps the order of the batch, so comparing the result also checks that a net line comes before
// its tax line.
std::vector<Line> linesOf(const extf::Batch& batch) {
  std::vector<Line> out;
  for (const extf::Booking& b : batch.bookings) {
    out.push_back({b.cents, b.side, b.counterAccount, b.buKey});
  }
  return out;
}

// Ends each notice with a line feed, so no notices give "" and an exact comparison needs the final
// "\n".
std::string joined(const std::vector<std::string>& notices) {
  std::string out;
  for (const std::string& n : notices) out += n + "\n";
  return out;
}

TEST(DatevBatch, HeaderNamesTheBooksThePeriodAndTheChart) {
  fixture::Made made = fixture::monthBatch(
      {}, 3, 2026, fixture::germanSettings(), fixture::germanRates());
  // The 2 keeps the CR LF in the header, so the line ending is compared as well.
  std::string header = made.bytes.substr(0, made.bytes.find("\r\n") + 2);
  EXPECT_EQ(
      "\"EXTF\";700;21;\"Buchungsstapel\";13;20260331180512000;;\"KB\";\"\";"
      "\"\";29098;55003;20260101;4;20260301;20260331;\"Kassabuch M\xC4RZ "
      "2026\";\"\";1;0;0;\"EUR\";;\"\";;;\"03\";;;\"\";\"\"\r\n",
      header);
  extf::Batch read = extf::read(made.bytes);
  EXPECT_EQ("", extf::faultText(read));
  // A month without bookings still makes a batch the reader accepts.
  EXPECT_TRUE(read.bookings.empty());
}

TEST(DatevBatch, FiscalYearFromJulyStartsInTheYearBeforeUntilJuly) {
  reports::DatevSettings settings = fixture::germanSettings();
  settings.fiscalYearStartMonth = 7;
  // With a fiscal year from July, March 2026 belongs to the year begun on 1 July 2025, while July
  // 2026 opens a new one.
  EXPECT_EQ(20250701, reports::fiscalYearStart(settings, 2026, 3));
  EXPECT_EQ(20260701, reports::fiscalYearStart(settings, 2026, 7));
  for (int month : {3, 7}) {
    SCOPED_TRACE(month);
    fixture::Made made =
        fixture::monthBatch({}, month, 2026, settings, fixture::germanRates());
    EXPECT_EQ("", extf::faultText(extf::read(made.bytes)));
  }
}

TEST(DatevBatch, EachBookingIsOneLineAgainstTheCash) {
  std::vector<books::JournalRecord> bookings = {
      fixture::record({"15", "12", "Losung", "E", 119, "2", 19}),
      fixture::record({"16.03.", "A-7", "Büro"_cp, "A", 107, "1", 7, " 1"}),
  };
  fixture::Made made = fixture::monthBatch(
      bookings, 3, 2026, fixture::germanSettings(), fixture::germanRates());
  EXPECT_EQ("", joined(made.notices));
  extf::Batch read = extf::read(made.bytes);
  ASSERT_EQ("", extf::faultText(read));
  // 8400 computes its VAT itself; 4930 is told it by the BU key.
  EXPECT_EQ(
      (std::vector<Line>{{11900, 'S', 8400, ""}, {10700, 'H', 4930, "8"}}),
      linesOf(read));
  const extf::Booking& spent = read.bookings[1];
  EXPECT_EQ(1000, spent.account);
  // The date was given as "16.03."; the first booking gives only "15". Both forms are accepted.
  EXPECT_EQ(16, spent.day);
  EXPECT_EQ(3, spent.month);
  EXPECT_EQ("A-7", spent.receipt);
  EXPECT_EQ("Büro", spent.text);
  EXPECT_EQ("1", spent.costCentre);
  // Fixes the empty fields too. Counted from the amount, the text is field 14, 22 empty fields
  // follow, the cost centre is field 37, and 88 more make 125.
  EXPECT_TRUE(made.bytes.ends_with(
      "107,00;\"H\";;;;;1000;4930;\"8\";1603;\"A-7\";;;\"B\xFCro\";" +
      std::string(22, ';') + "\"1\"" + std::string(88, ';') + "\r\n"));
}

struct BadCase {
  const char* name;
  fixture::RecordFields booking;
  // Expected lines in batch order; empty when the booking must leave no line at all.
  std::vector<Line> lines;
  /// Part of what standard error is told; "" for nothing.
  const char* notice;
  /// The rates of the keys as delivered (10, 20, 32 %) instead of 2026's.
  bool deliveredRates = false;
};

// What the writer does with what a batch cannot take as it stands.
TEST(DatevBatch, WhatABatchCannotTakeAsItStandsIsWrittenSoAndTold) {
  // A VAT that DATEV would not compute itself is split off: 119,00 with 18,00 typed becomes 101,00
  // net and 18,00 tax. On an automatic account such as 8400 the net line needs BU key 40 to switch
  // the automatic off; 4900 and 8200 need none. An amount is rounded to the cent first: 12,345
  // becomes 12,35, less 1,97 is 10,38. At 20 %, 0,03 holds exactly half a cent, which DATEV rounds
  // up and the journal down; the tax of 0,00 then gets no line.
  const BadCase cases[] = {
      {"receipt number with characters Belegfeld 1 refuses",
       {"1", "A.7 1", "Losung", "E", 119, "2", 19},
       {{11900, 'S', 8400, ""}},
       "record 2: the receipt number \"A.7 1\" is \"A-7-1\" in Belegfeld 1"},
      {"receipt number with an umlaut",
       {"1", "Nr.Ü"_cp, "Losung", "E", 119, "2", 19},
       {{11900, 'S', 8400, ""}},
       "\"Nr.Ü\" is \"Nr-UE\""},
      {"characters outside Windows-1252",
       {"1", "1", "Kasse\x01═ ½"_cp, "E", 119, "2", 19},
       {{11900, 'S', 8400, ""}},
       "the text \"Kasse☺═ ½\" has ☺═, which Windows-1252 lacks; written as ?"},
      {"quotes and a semicolon in the text",
       {"1", "1", "Kassa; \"Bar\"", "E", 119, "2", 19},
       {{11900, 'S', 8400, ""}},
       ""},
      {"negative receipt",
       {"1", "1", "Storno", "E", -119, "2", -19},
       {{11900, 'H', 8400, ""}},
       ""},
      {"negative expenditure",
       {"1", "1", "Gutschrift", "A", -10.7, "1", -0.7, "1 "},
       {{1070, 'S', 4930, "8"}},
       ""},
      {"VAT typed by hand with a blank key",
       {"1", "1", "Porto", "E", 50, " ", 5},
       {{4500, 'S', 8200, ""}, {500, 'S', 1770, ""}},
       "record 2: the VAT 5,00 was typed by hand; written as a net line and "
       "a tax line without DATEV's automatic"},
      {"VAT typed by hand on a key",
       {"1", "1", "Losung", "E", 119, "2", 18},
       {{10100, 'S', 8400, "40"}, {1800, 'S', 1776, ""}},
       "DATEV would compute a VAT of 19,00 from 119,00 at 19 %, the journal "
       "holds 18,00"},
      {"VAT typed by hand on an expenditure",
       {"1", "1", "Ware", "A", 119, "2", 18},
       {{10100, 'H', 4900, ""}, {1800, 'H', 1576, ""}},
       "the journal holds 18,00"},
      {"amount of three decimals",
       {"1", "1", "Losung", "E", 12.345, "2", 1.97},
       {{1038, 'S', 8400, "40"}, {197, 'S', 1776, ""}},
       "the amount 12,345 has more than two decimals (to the cent 12,35)"},
      {"half a cent the journal rounds down",
       {"1", "1", "Losung", "E", 0.03, "2", 0},
       {{3, 'S', 8400, "40"}},
       "DATEV would compute a VAT of 0,01 from 0,03 at 20 %, the journal "
       "holds 0,00",
       true},
      {"exempt key",
       {"1", "1", "Miete", "E", 500, "0", 0},
       {{50000, 'S', 8200, ""}},
       ""},
      {"key of 0 %",
       {"1", "1", "Porto", "E", 5, "3", 0},
       {{500, 'S', 8200, ""}},
       ""},
      {"cost centre with an account of its own",
       {"1", "1", "Miete", "A", 119, "2", 19, " 2"},
       {{11900, 'H', 4210, "9"}},
       ""},
      {"key the program never writes",
       {"1", "1", "Fremd", "E", 12, "7", 0},
       {{1200, 'S', 8200, ""}},
       "the VAT key \"7\" is none of 0 to 3; booked as key 0"},
      {"amount of 0",
       {"1", "1", "Nichts", "E", 0, "0", 0},
       {},
       "an amount of 0"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is a batch of its own with a single booking, which is why the notices speak of
    // record 2, the number of the first booking.
    fixture::Made made = fixture::monthBatch(
        {fixture::record(c.booking)}, 3, 2026, fixture::germanSettings(),
        c.deliveredRates ? books::VatRates() : fixture::germanRates());
    extf::Batch read = extf::read(made.bytes);
    EXPECT_EQ("", extf::faultText(read));
    EXPECT_EQ(c.lines, linesOf(read));
    std::string told = joined(made.notices);
    // An empty notice must mean that nothing was told. It needs its own branch, because find("")
    // succeeds in any text.
    if (*c.notice == '\0') {
      EXPECT_EQ("", told);
    } else {
      EXPECT_NE(std::string::npos, told.find(c.notice)) << told;
    }
    // Even the amount of 0, which leaves no line, does not refuse the batch.
    EXPECT_FALSE(made.refusal);
  }
}

TEST(DatevBatch, TextsKeepWhatWindows1252Has) {
  fixture::Made made = fixture::monthBatch(
      {fixture::record({"1", "1", "Kassa; \"Bar\" ½"_cp, "E", 1, "0", 0}),
       fixture::record({"1", "Müll"_cp, "Größe ß"_cp, "E", 1, "0", 0})},
      3, 2026, fixture::germanSettings(), fixture::germanRates());
  extf::Batch read = extf::read(made.bytes);
  // Stops the test here if a booking is lost, since the lines below index both.
  ASSERT_EQ(2u, read.bookings.size()) << extf::faultText(read);
  EXPECT_EQ("Kassa; \"Bar\" ½", read.bookings[0].text);
  EXPECT_EQ("Größe ß", read.bookings[1].text);
  // The receipt number spells out the umlaut, as Belegfeld 1 takes none, while the text field
  // keeps its own.
  EXPECT_EQ("Muell", read.bookings[1].receipt);
}

TEST(DatevBatch, CarryOverOfAContinuedMonthIsLeftOutAndTold) {
  fixture::Made made = fixture::monthBatch(
      {fixture::carryOver("28.02.", 1500.5),
       fixture::record({"1", "1", "Losung", "E", 119, "2", 19})},
      3, 2026, fixture::germanSettings(), fixture::germanRates());
  extf::Batch read = extf::read(made.bytes);
  // Only the carry-over is dropped; the booking after it is written as usual.
  EXPECT_EQ((std::vector<Line>{{11900, 'S', 8400, ""}}), linesOf(read));
  // Compared whole, so a second notice would fail the test. The number is the carry-over's own
  // record.
  EXPECT_EQ(
      "record 2: the carry-over of a continued month (1500,5) is cash brought "
      "forward, not a booking; it is not in the batch\n",
      joined(made.notices));
}

TEST(DatevBatch, AmountOfMoreThanTenDigitsRefusesTheBatch) {
  fixture::Made made = fixture::monthBatch(
      {fixture::record({"1", "1", "Zu viel", "E", 12345678901.0, "0", 0})}, 3,
      2026, fixture::germanSettings(), fixture::germanRates());
  // Must hold before the refusal is dereferenced below.
  ASSERT_TRUE(made.refusal);
  EXPECT_EQ(
      "record 2: the amount 12345678901 has more than ten digits before the "
      "comma, which a DATEV batch cannot hold",
      *made.refusal);
  // The refused amount, of eleven digits, must not have reached the bytes either.
  EXPECT_EQ(std::string::npos, made.bytes.find("12345678901"));
}

TEST(DatevBatch, AccountsAreFilledToTheAccountLengthOfTheChart) {
  reports::DatevSettings settings = fixture::germanSettings();
  settings.chart = reports::DatevChart::kSkr04;
  settings.accountLength = 5;
  // Indexed by VAT key: key 1 books on 4300, key 2 on 4400, and keys 0 and 3 share 4200.
  settings.revenueAccounts = {4200, 4300, 4400, 4200};
  // One account in the short form and one already filled. At a length of 5, 4300 gets a zero
  // appended and becomes 43000, so both must be recognised as automatic; otherwise the lines below
  // would carry a BU key.
  settings.automaticAccounts = {4300, 44000};
  fixture::Made made = fixture::monthBatch(
      {fixture::record({"1", "1", "Losung", "E", 119, "2", 19}),
       fixture::record({"1", "1", "Losung", "E", 107, "1", 7})},
      3, 2026, settings, fixture::germanRates());
  extf::Batch read = extf::read(made.bytes);
  ASSERT_EQ("", extf::faultText(read));
  // The reader counts header fields from 1: field 14 is the account length, field 27 the chart.
  EXPECT_EQ("5", read.header[14]);
  EXPECT_EQ("04", read.header[27]);
  ASSERT_EQ(2u, read.bookings.size());
  EXPECT_EQ(16000, read.bookings[0].account);
  // Both forms name an automatic account, each with its own automatic.
  EXPECT_EQ(
      (std::vector<Line>{{11900, 'S', 44000, ""}, {10700, 'S', 43000, ""}}),
      linesOf(read));
}

TEST(DatevBatch, ExportsMarchAndAprilPassTheReader) {
  reports::DatevSettings settings = fixture::germanSettings();
  for (const auto& bookings :
       {fixture::marchBookings(), fixture::aprilBookings()}) {
    // Both lists run as April 2024 at the delivered rates. Only the format and the lack of a
    // refusal are checked here, not the lines or notices.
    fixture::Made made =
        fixture::monthBatch(bookings, 4, 2024, settings, books::VatRates());
    EXPECT_EQ("", extf::faultText(extf::read(made.bytes)));
    EXPECT_FALSE(made.refusal);
  }
}

}  // namespace
