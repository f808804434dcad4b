/*
 * Checks how a month's bookings are summed into VAT lines and how those lines are printed as a
 * table and as CSV. vatReport() files each booking under the rate its key has in the month, or
 * under a line for hand-typed VAT, the carry-over or an unknown key; vatTable() and vatCsv() then
 * format the result. Sums are compared as numbers, layouts as whole strings, so a change in width,
 * rounding or label shows up as a text difference.
 */
#include "reports/vat_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/format_amount.h"
#include "books/journal_totals.h"
#include "support/month_file.h"

namespace {

reports::MonthBookings march() { return {3, 2024, fixture::marchBookings()}; }

// The 10 % line nets a cancelled receipt against the goods: 110 - 50 = 60 gross and 10 - 4.55 =
// 5.45 VAT. A line's balance() is the VAT on receipts less that on expenditures, here 20 - 2.06.
TEST(VatReport, SumsEachKeyWithTheCarryOverOnItsOwnLine) {
  auto report = reports::vatReport(march());
  struct Expected {
    const char* label;
    double receiptsGross, receiptsVat, expensesGross, expensesVat;
  };
  const Expected expected[] = {
      {"0 %", 0.1, 0, 0, 0},
      {"10 %", 60, 5.45, 0, 0},
      {"20 %", 119.99, 20, 12.345, 2.06},
      {"32 %", 0, 0, 1000, 242.42},
      {"händisch", 0, 0, 7.5, 1.23},
      {"Übertrag", 1500.5, 0, 0, 0},
  };
  ASSERT_EQ(std::size(expected), report.lines.size());
  for (std::size_t i = 0; i < report.lines.size(); ++i) {
    const auto& line = report.lines[i];
    SCOPED_TRACE(expected[i].label);
    EXPECT_EQ(expected[i].label, line.label);
    EXPECT_DOUBLE_EQ(expected[i].receiptsGross, line.receiptsGross);
    EXPECT_DOUBLE_EQ(expected[i].receiptsVat, line.receiptsVat);
    EXPECT_DOUBLE_EQ(expected[i].expensesGross, line.expensesGross);
    EXPECT_DOUBLE_EQ(expected[i].expensesVat, line.expensesVat);
  }
  EXPECT_DOUBLE_EQ(20 - 2.06, report.lines[2].balance());
}

TEST(VatReport, TotalIsThePrintedJournalsColumnTotals) {
  auto month = march();
  // Enough unrounded amounts that a different order of adding would show.
  for (int i = 0; i < 500; ++i) {
    month.bookings.push_back(fixture::record(
        {"9", "1", "x", i % 2 ? "E" : "A", 0.1 + i * 0.013, "3", 0.03}));
  }
  books::JournalTotals journal;
  long record = month.firstRecord;
  for (const auto& b : month.bookings) journal.add(record++, b);
  auto total = reports::vatReport(month).total;
  EXPECT_EQ("Summe", total.label);
  // Compared with EXPECT_EQ, not EXPECT_DOUBLE_EQ: the doubles have to be identical, which holds
  // when both sides add the same amounts in the same order.
  EXPECT_EQ(journal.incomeGross, total.receiptsGross);
  EXPECT_EQ(journal.incomeVat, total.receiptsVat);
  EXPECT_EQ(journal.expenseGross, total.expensesGross);
  EXPECT_EQ(journal.expenseVat, total.expensesVat);
}

TEST(VatReport, CarryOverCountsOnlyAsRecordTwo) {
  // Only journal entry writes that booking, and only as the first one.
  auto month = march();
  // The booking that reads like a carry-over is now record 3, so it counts as a plain receipt with
  // key 0: 1500.5 + 0.1 = 1500.6, and the Übertrag line is gone.
  month.firstRecord = 3;
  auto report = reports::vatReport(month);
  EXPECT_EQ(5u, report.lines.size());
  EXPECT_DOUBLE_EQ(1500.6, report.lines[0].receiptsGross);
}

// Both bookings with key 7 share one line, 5 + 2 = 7 gross, after the five standing lines. The key
// ; puts a separator into its label, so the CSV has to quote that field.
TEST(VatReport, UnknownKeysGetALineEach) {
  reports::MonthBookings month{
      1,
      2024,
      {fixture::record({"1", "", "x", "A", 5, "7", 1}),
       fixture::record({"2", "", "y", "A", 2, "7", 0}),
       fixture::record({"3", "", "z", "E", 9, ";", 3})}};
  auto report = reports::vatReport(month);
  ASSERT_EQ(7u, report.lines.size());
  EXPECT_EQ("Schlüssel 7", report.lines[5].label);
  EXPECT_DOUBLE_EQ(7, report.lines[5].expensesGross);
  EXPECT_EQ("Schlüssel ;", report.lines[6].label);
  EXPECT_NE(std::string::npos,
            reports::vatCsv(report).find("\r\n\"Schlüssel ;\";9,00;3,00"));
}

TEST(VatReport, TableAlignsColumnsInThePrintedAmountForm) {
  reports::MonthBookings month{
      3,
      2024,
      {fixture::record({"1", "", "x", "E", 1234.5, "2", 205.75}),
       fixture::record({"2", "", "y", "A", 110, "1", 10}),
       fixture::record({"3", "", "z", "A", 12.345, " ", 2.06})}};
  // Amounts are rounded for print after adding: 110 + 12.345 = 122.345 shows as 122,35. Padding
  // counts characters, not bytes, as the ä of händisch takes two bytes in UTF-8 but one column.
  const std::string expected =
      "Umsatzsteuer MÄRZ 2024\n"
      "\n"
      "USt-Satz  Einnahmen brutto  Umsatzsteuer  Ausgaben brutto  Vorsteuer"
      "  USt - VSt\n" +
      std::string(79, '-') +
      "\n"
      "0 %                   0,--          0,--             0,--       0,--"
      "       0,--\n"
      "10 %                  0,--          0,--           110,--      10,--"
      "     -10,--\n"
      "20 %              1.234,50        205,75             0,--       0,--"
      "     205,75\n"
      "32 %                  0,--          0,--             0,--       0,--"
      "       0,--\n"
      "händisch              0,--          0,--            12,35       2,06"
      "      -2,06\n" +
      std::string(79, '-') +
      "\n"
      "Summe             1.234,50        205,75           122,35      12,06"
      "     193,69\n";
  EXPECT_EQ(expected, reports::vatTable(reports::vatReport(month),
                                        "Umsatzsteuer MÄRZ 2024"));
}

TEST(VatReport, CsvHasTheTablesCentsWithoutGroupDots) {
  reports::MonthBookings month{
      3, 2024, {fixture::record({"1", "", "x", "E", 1234.5, "2", 205.75})}};
  // Cents are written out as 0,00 where the table prints 0,--.
  const std::string expected =
      "USt-Satz;Einnahmen brutto;Umsatzsteuer;Ausgaben brutto;Vorsteuer;"
      "USt - VSt\r\n"
      "0 %;0,00;0,00;0,00;0,00;0,00\r\n"
      "10 %;0,00;0,00;0,00;0,00;0,00\r\n"
      "20 %;1234,50;205,75;0,00;0,00;205,75\r\n"
      "32 %;0,00;0,00;0,00;0,00;0,00\r\n"
      "händisch;0,00;0,00;0,00;0,00;0,00\r\n"
      "Summe;1234,50;205,75;0,00;0,00;205,75\r\n";
  EXPECT_EQ(expected, reports::vatCsv(reports::vatReport(month)));
}

TEST(VatReport, LinesAreTheMonthsRatesEachOnceAndAscending) {
  struct Case {
    books::KeyRates rates;
    std::vector<std::string> labels;
  };
  // Rates are tenths of a percent in key order, so 55 is labelled 5,5 %. The lines are sorted by
  // rate instead: keys at 20, 13 and 10 % come out as 10, 13 and 20, with the exempt 0 % first and
  // händisch last.
  const Case cases[] = {
      {books::kDeliveredRates, {"0 %", "10 %", "20 %", "32 %", "händisch"}},
      // Key 3 at 0 % shares the line of the exempt key 0.
      {{70, 190, 0}, {"0 %", "7 %", "19 %", "händisch"}},
      {{200, 130, 100}, {"0 %", "10 %", "13 %", "20 %", "händisch"}},
      {{55, 190, 70}, {"0 %", "5,5 %", "7 %", "19 %", "händisch"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels[1]);
    std::vector<std::string> labels;
    for (const auto& line : reports::emptyVatReport(c.rates).lines) {
      labels.push_back(line.label);
    }
    EXPECT_EQ(c.labels, labels);
  }
}

// Key 3 stands at 0 % here, so its expenditure of 30 joins the receipt of 20 under key 0. The 16 %
// line holds both sides of key 2, and its balance is 16 - 8 = 8. The total is 116 + 105 + 20 = 241
// in receipts and 30 + 58 = 88 in expenditures, with a VAT balance of 21 - 8 = 13.
TEST(VatReport, EachKeyAddsToTheLineOfItsRateInTheMonth) {
  reports::MonthBookings month{
      7,
      2020,
      {fixture::record({"1", "", "a", "E", 116, "2", 16}),
       fixture::record({"2", "", "b", "E", 105, "1", 5}),
       fixture::record({"3", "", "c", "A", 30, "3", 0}),
       fixture::record({"4", "", "d", "E", 20, "0", 0}),
       fixture::record({"5", "", "e", "A", 58, "2", 8})},
      books::kFirstBookingRecord,
      {50, 160, 0}};
  const std::string expected =
      "USt-Satz;Einnahmen brutto;Umsatzsteuer;Ausgaben brutto;Vorsteuer;"
      "USt - VSt\r\n"
      "0 %;20,00;0,00;30,00;0,00;0,00\r\n"
      "5 %;105,00;5,00;0,00;0,00;5,00\r\n"
      "16 %;116,00;16,00;58,00;8,00;8,00\r\n"
      "händisch;0,00;0,00;0,00;0,00;0,00\r\n"
      "Summe;241,00;21,00;88,00;8,00;13,00\r\n";
  EXPECT_EQ(expected, reports::vatCsv(reports::vatReport(month)));
}

}  // namespace
