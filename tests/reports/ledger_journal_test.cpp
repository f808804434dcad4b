/*
 * Checks the ledger text made from a month's bookings: a commodity line, the account declarations,
 * then the transactions. The bookings come from fixtures and go through exportLedger in one call,
 * or through exporters that fill a chart. The result is compared as a prefix or searched for whole
 * transactions. Blanks count as much as words, because the expected strings hold the padding that
 * aligns the amounts.
 */
#include "reports/ledger_journal.h"

#include <gtest/gtest.h>

#include <string>

#include "support/month_file.h"

namespace {

// Leaves the first record number and the VAT rates at their defaults.
reports::MonthBookings march() { return {3, 2024, fixture::marchBookings()}; }

TEST(LedgerJournal, DeclaresEachAccountOnceWithItsTypeBeforeTheBookings) {
  auto out = reports::exportLedger(march(), fixture::twoCentres());
  const std::string declarations =
      "commodity 1000.00\n"
      "\n"
      "account Kasse\n    ; type: C\n"
      "account Vorsteuer\n    ; type: A\n"
      "account Vorsteuer:20%\n    ; type: A\n"
      "account Vorsteuer:32%\n    ; type: A\n"
      "account Vorsteuer:händisch\n    ; type: A\n"
      "account Umsatzsteuer\n    ; type: L\n"
      "account Umsatzsteuer:10%\n    ; type: L\n"
      "account Umsatzsteuer:20%\n    ; type: L\n"
      "account Übertrag\n    ; type: E\n"
      "account Einnahmen\n    ; type: R\n"
      "account Ausgaben\n    ; type: X\n"
      "account Ausgaben:01 BÜRO\n    ; type: X\n"
      "account Ausgaben:02 Miete\n    ; type: X\n"
      "account Ausgaben:ohne Kostenstelle\n    ; type: X\n"
      "\n"
      "2024-03-28 * (übern) übertrag - Disk\n";
  // Comparing the start up to the first transaction's head also catches an account too many or out
  // of order, as either would shift the text.
  EXPECT_EQ(declarations, out.text.substr(0, declarations.size()));
  // A month without bookings is a journal of its commodity alone.
  EXPECT_EQ("commodity 1000.00\n",
            reports::exportLedger({4, 2024, {}}, {}).text);
}

TEST(LedgerJournal, OneChartDeclaresTheAccountsOfSeveralMonthsOnce) {
  reports::LedgerChart chart;
  books::CostCentreTable centres = fixture::twoCentres();
  // These two names hide the function march() in this test, which is why the month is spelt out in
  // the expectation below.
  reports::LedgerExporter march(3, 2024, centres), april(4, 2024, centres);
  // The first booking is record 2. Both exporters must see the same number for a booking, so only
  // the second call counts on.
  long record = 2;
  for (const auto& b : fixture::marchBookings()) {
    march.addAccounts(chart, b, record);
    april.addAccounts(chart, b, record++);
  }
  std::string out;
  reports::appendLedgerDeclarations(out, chart);
  // The second month uses the same accounts, so the chart must give exactly what one month alone
  // declares; a repeated account would make the texts differ.
  EXPECT_EQ(out, reports::exportLedger(
                     reports::MonthBookings{3, 2024, fixture::marchBookings()},
                     centres)
                     .text.substr(0, out.size()));
}

TEST(LedgerJournal, TransactionsCarryDateCodeTextAndBalancedPostings) {
  auto out = reports::exportLedger(march(), fixture::twoCentres());
  EXPECT_TRUE(out.warnings.empty());
  // The gross amount is split so that the postings cancel out: 119.99 - 99.99 - 20 = 0. Satz 3 is
  // the booking's record number.
  const std::string receipt =
      "2024-03-01 * (12) Kassa, \"Bar\"\n"
      "    ; Satz 3\n"
      "    Kasse                                         119.99\n"
      "    Einnahmen                                     -99.99\n"
      "    Umsatzsteuer:20%                                 -20\n";
  // Amounts keep their third decimal instead of being rounded to cents: 10.285 + 2.06 = 12.345.
  const std::string expense =
      "2024-03-02 * (A-7) Büromaterial\n"
      "    ; Satz 4\n"
      "    Ausgaben:01 BÜRO                              10.285\n"
      "    Vorsteuer:20%                                   2.06\n"
      "    Kasse                                        -12.345\n";
  // Without a receipt number the bracketed code is left out altogether, and without a cost centre
  // the expense goes to an account of its own.
  const std::string handTyped =
      "2024-03-20 * Porto händisch\n"
      "    ; Satz 7\n"
      "    Ausgaben:ohne Kostenstelle                      6.27\n"
      "    Vorsteuer:händisch                              1.23\n"
      "    Kasse                                           -7.5\n";
  const std::string carryOver =
      "2024-03-28 * (übern) übertrag - Disk\n"
      "    ; Satz 2\n"
      "    Kasse                                         1500.5\n"
      "    Übertrag                                     -1500.5\n";
  // A booking without VAT has two postings and no line of 0 for the tax.
  const std::string exempt =
      "2024-03-31 * (15) Tageslosung\n"
      "    ; Satz 9\n"
      "    Kasse                                            0.1\n"
      "    Einnahmen                                       -0.1\n";
  for (const std::string* t :
       {&receipt, &expense, &handTyped, &carryOver, &exempt}) {
    EXPECT_NE(std::string::npos, out.text.find(*t)) << *t;
  }
  EXPECT_NE(std::string::npos,
            out.text.find("    Ausgaben:02 Miete                  "));
}

TEST(LedgerJournal, TextsThatWouldReadAsCodeOrStatusStayDescriptions) {
  // In the first booking the opening bracket would start a code, so it becomes a square one. In
  // the second the brackets stand inside the code, where the closing one would end it early, so
  // both are replaced.
  reports::MonthBookings month{
      4,
      2024,
      {fixture::record({"1", "", "(x) y", "E", 1, "0", 0}),
       fixture::record({"2", "a(1)", "z", "E", 1, "0", 0})}};
  auto journal = reports::exportLedger(month, {}).text;
  EXPECT_NE(std::string::npos, journal.find("2024-04-01 * [x) y\n"));
  EXPECT_NE(std::string::npos, journal.find("2024-04-02 * (a[1]) z\n"));
}

TEST(LedgerJournal, VatAccountsAreNamedByTheRatesOfTheMonth) {
  // The rates are in tenths of a percent: 55 gives the account 5,5% and 160 gives 16%. Account
  // names take a decimal comma, amounts a point.
  reports::MonthBookings month{
      7,
      2020,
      {fixture::record({"1", "1", "Losung", "E", 116, "2", 16}),
       fixture::record({"2", "2", "Buch", "A", 105.5, "1", 5.5, "1 "})},
      books::kFirstBookingRecord,
      {55, 160, 0}};
  auto journal = reports::exportLedger(month, fixture::twoCentres()).text;
  EXPECT_NE(std::string::npos,
            journal.find("account Vorsteuer:5,5%\n    ; type: A\n"
                         "account Umsatzsteuer\n    ; type: L\n"
                         "account Umsatzsteuer:16%\n"))
      << journal;
  EXPECT_NE(std::string::npos,
            journal.find("    Umsatzsteuer:16%                                 "
                         "-16\n"))
      << journal;
  EXPECT_NE(std::string::npos,
            journal.find("    Vorsteuer:5,5%                                   "
                         "5.5\n"))
      << journal;
}

}  // namespace
