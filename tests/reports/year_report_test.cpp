#include "reports/year_report.h"

#include <gtest/gtest.h>

#include "base/format_amount.h"
#include "support/golden_file.h"
#include "support/month_file.h"

namespace {

using namespace base::literals;
using fixture::record;

books::CostCentreTable centres() {
  books::CostCentreTable table;
  table.centreCount = 2;
  table.centre(1).headingLine = {"Waren", "Einkauf", ""};
  table.centre(1).shortName = "WAREN";
  table.centre(2).headingLine = {"B\x81ro", "", ""};
  table.centre(2).shortName = "B\x9aRO";
  return table;
}

// January and December as usual, March continued on a fresh diskette with
// 500 brought forward; the other months have no file. December's rent
// leaves the cash below zero.
reports::YearReport year() {
  reports::YearReportBuilder builder(2024, centres());
  auto month = [&builder](int number,
                          const std::vector<books::JournalRecord>& bookings) {
    builder.beginMonth(number);
    long r = books::kFirstBookingRecord;
    for (const auto& b : bookings) builder.booking(r++, b);
  };
  month(1, {record({"2", "1", "Losung", "E", 1200, "2", 200}),
            record({"3", "2", "Ware", "A", 240, "2", 40, "1 "}),
            record({"4", "3", "Porto", "A", 55, "1", 5, "* "}),
            record({"5", "4", "Zeitung", "E", 110, "1", 10})});
  month(3, {fixture::carryOver("28.03.", 500),
            record({"29", "5", "Losung", "E", 132, "3", 32}),
            record({"30", "6", "Reparatur", "A", 100, "0", 0, "7 "}),
            record({"31", "7", "Trinkgeld", "E", 50, " ", 8.33})});
  month(12, {record({"1", "8", "Miete", "A", 2000, "2", 333.33, "2 "})});
  return builder.finish();
}

TEST(YearReport, MonthsCountTheCarryOverAsCashNotAsReceipts) {
  reports::YearReport report = year();
  const auto& january = report.months[0];
  const auto& march = report.months[2];
  EXPECT_TRUE(january.present);
  EXPECT_FALSE(report.months[1].present);
  EXPECT_EQ("1310", january.receipts().text());
  EXPECT_EQ("295", january.expenseGross.text());
  EXPECT_EQ("182", march.receipts().text());
  EXPECT_EQ("40.33", march.outputVat().text());
  EXPECT_EQ("141.67", march.netTurnover().text());
  EXPECT_EQ("1015", january.cash.text());
  EXPECT_EQ("1015", report.months[1].cash.text());
  EXPECT_EQ("1597", march.cash.text());
  EXPECT_EQ("-403", report.months[11].cash.text());

  reports::MonthFigures total = report.total();
  EXPECT_EQ(9, total.bookings);
  EXPECT_EQ("500", total.broughtForward.text());
  // The cash is what was brought forward, plus receipts, less expenditures.
  EXPECT_EQ(std::to_string(500 + 1492 - 2395), total.cash.text());
}

TEST(YearReport, CostCentresSumTheYearsExpenditures) {
  reports::YearReport report = year();
  struct Expected {
    int number;
    const char *gross, *vat;
  };
  const Expected expected[] = {
      {0, "55", "5"}, {1, "240", "40"}, {2, "2000", "333.33"}, {7, "100", "0"}};
  ASSERT_EQ(std::size(expected), report.centres.size());
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.number);
    EXPECT_EQ(e.gross, report.centres.at(e.number).gross.text());
    EXPECT_EQ(e.vat, report.centres.at(e.number).vat.text());
  }
}

TEST(YearReport, VatIsTheSumOfTheMonthsReports) {
  reports::YearReport report = year();
  reports::VatReport sum = reports::emptyVatReport();
  for (const auto& m : report.months) reports::addVatReport(sum, m.vat);
  EXPECT_EQ(reports::vatTable(sum, ""), reports::vatTable(report.vat, ""));
  // The carry-over keeps its own line, the hand-typed VAT too.
  EXPECT_NE(
      std::string::npos,
      reports::vatTable(report.vat, "").find("\nÜbertrag            500,--  "));
}

TEST(YearReport, TableShowsEachViewAligned) {
  EXPECT_TRUE(
      support::matchesGolden("year_table.txt", reports::yearTable(year())));
}

TEST(YearReport, CsvHasEachViewWithCentsAndADecimalComma) {
  std::string csv = reports::yearCsv(year());
  EXPECT_TRUE(csv.starts_with(
      "Monat;Einnahmen;Ausgaben;Umsatz netto;USt 10 %;USt 20 %;USt 32 %;"
      "USt übrige;Vorsteuer;Kassastand\r\n"
      "JÄNNER;1310,00;295,00;1100,00;10,00;200,00;0,00;0,00;45,00;1015,00\r\n"
      "FEBRUAR (keine Datei);0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;1015,00"
      "\r\n"))
      << csv;
  EXPECT_NE(std::string::npos,
            csv.find("Summe;1492,00;2395,00;1241,67;10,00;200,00;32,00;8,33;"
                     "378,33;-403,00\r\n\r\nNr;Kurzname;Bezeichnung;"))
      << csv;
  EXPECT_NE(std::string::npos,
            csv.find("\r\n1;WAREN;Waren Einkauf;240,00;40,00;200,00\r\n"));
  EXPECT_NE(std::string::npos,
            csv.find("\r\n7;;nicht angelegt;100,00;0,00;100,00\r\n"
                     ";;ohne Kostenstelle;55,00;5,00;50,00\r\n"
                     "Summe;;;2395,00;378,33;2016,67\r\n"));
  EXPECT_TRUE(csv.ends_with("Kassastand am Jahresende;-403,00\r\n")) << csv;
}

// The year added doubles and rounded them as the printout does: 1.005
// showed as 1,00 (its double lies just below the half cent), and a cash
// of 0 after ten payments of 0.10 was a number beside 0 in the workbook.
// Every figure is now the exact sum, a half cent away from zero.
TEST(YearReport, FiguresAreExactSumsRoundedHalfAwayFromZero) {
  reports::YearReportBuilder builder(2024, centres());
  builder.beginMonth(1);
  builder.booking(2, record({"2", "1", "Losung", "E", 1.005, "0", 0}));
  builder.beginMonth(2);
  long r = books::kFirstBookingRecord;
  builder.booking(r++, record({"1", "2", "Storno", "E", -0.005, "0", 0}));
  for (int i = 0; i < 10; ++i) {
    builder.booking(r++, record({"2", "3", "Porto", "A", 0.1, "0", 0, "1 "}));
  }
  reports::YearReport report = builder.finish();
  EXPECT_EQ("0", report.months[1].cash.text());

  std::string csv = reports::yearCsv(report);
  EXPECT_NE(std::string::npos, csv.find("\r\nJÄNNER;1,01;0,00;1,01;")) << csv;
  EXPECT_NE(std::string::npos,
            csv.find("\r\nFEBRUAR;-0,01;1,00;-0,01;0,00;0,00;0,00;0,00;0,00;"
                     "0,00\r\n"))
      << csv;
  const reports::ReportTable months = reports::yearTables(report)[0];
  EXPECT_DOUBLE_EQ(0, *months.rows[1].back().amount);
  EXPECT_DOUBLE_EQ(1.01, *months.rows[0][1].amount);
  // Where the printed journal, which keeps its rounding, shows a cent less.
  EXPECT_EQ("1,--", base::formatAmount(1.005).text);
}

// Germany's rates of 2020: 16 and 5 % from July to December.
TEST(YearReport, EachMonthTakesTheRatesOfItsOwnPeriod) {
  std::string error;
  books::VatRates rates = *books::VatRates::parse(
      "7 19 0; 2020-07-01 5 16 0; 2021-01-01 7 19 0", error);
  reports::YearReportBuilder builder(2020, centres(), 0, rates);
  builder.beginMonth(6);
  builder.booking(2, record({"1", "1", "Losung", "E", 119, "2", 19}));
  builder.booking(3, record({"2", "2", "Buch", "E", 107, "1", 7}));
  builder.beginMonth(7);
  builder.booking(2, record({"1", "3", "Losung", "E", 116, "2", 16}));
  builder.booking(3, record({"2", "4", "Buch", "E", 105, "1", 5}));
  builder.booking(4, record({"3", "5", "Ware", "A", 58, "2", 8, "1 "}));
  std::string csv = reports::yearCsv(builder.finish());
  // A column for each rate of the year that gives VAT.
  EXPECT_TRUE(csv.starts_with(
      "Monat;Einnahmen;Ausgaben;Umsatz netto;USt 5 %;USt 7 %;USt 16 %;"
      "USt 19 %;USt übrige;Vorsteuer;Kassastand\r\n"))
      << csv;
  EXPECT_NE(std::string::npos,
            csv.find("\r\nJUNI;226,00;0,00;200,00;0,00;7,00;0,00;19,00;0,00;"
                     "0,00;226,00\r\n"
                     "JULI;221,00;58,00;200,00;5,00;0,00;16,00;0,00;0,00;"
                     "8,00;389,00\r\n"))
      << csv;
  EXPECT_NE(std::string::npos,
            csv.find("\r\nUSt-Satz;Einnahmen brutto;Umsatzsteuer;Ausgaben "
                     "brutto;Vorsteuer;USt - VSt\r\n"
                     "0 %;0,00;0,00;0,00;0,00;0,00\r\n"
                     "5 %;105,00;5,00;0,00;0,00;5,00\r\n"
                     "7 %;107,00;7,00;0,00;0,00;7,00\r\n"
                     "16 %;116,00;16,00;58,00;8,00;8,00\r\n"
                     "19 %;119,00;19,00;0,00;0,00;19,00\r\n"
                     "händisch;"))
      << csv;
}

// Where the exact sums meet the rates of a period: each rate's line and
// column is an exact sum too, so 10.005 and 1.005 at 19 % show 10,01 and
// 1,01 where their doubles, just below the half cent, show 10,00 and 1,00.
TEST(YearReport, EachRatesLineAndColumnIsAnExactSum) {
  std::string error;
  books::VatRates rates = *books::VatRates::parse("7 19 0", error);
  reports::YearReportBuilder builder(2024, centres(), 0, rates);
  builder.beginMonth(3);
  builder.booking(2, record({"1", "1", "Losung", "E", 10.005, "2", 1.005}));
  builder.booking(3, record({"2", "2", "Buch", "E", 107.005, "1", 7.005}));
  std::string csv = reports::yearCsv(builder.finish());
  EXPECT_TRUE(csv.starts_with(
      "Monat;Einnahmen;Ausgaben;Umsatz netto;USt 7 %;USt 19 %;USt übrige;"
      "Vorsteuer;Kassastand\r\n"))
      << csv;
  EXPECT_NE(std::string::npos,
            csv.find("\r\nMÄRZ;117,01;0,00;109,00;7,01;1,01;0,00;0,00;"
                     "117,01\r\n"))
      << csv;
  EXPECT_NE(std::string::npos, csv.find("\r\n7 %;107,01;7,01;0,00;0,00;7,01\r\n"
                                        "19 %;10,01;1,01;0,00;0,00;1,01\r\n"))
      << csv;
  EXPECT_EQ("1,--", base::formatAmount(1.005).text);
}

}  // namespace
