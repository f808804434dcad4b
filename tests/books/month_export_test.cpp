/*
 * Checks the two exports of a month's bookings: a semicolon-separated table with decimal commas,
 * and a plain-text journal for ledger and hledger. Both are built from a MonthBookings value and
 * the cost centres, and are compared as exact text, so column widths and unrounded net amounts
 * count too. The journal export also returns warnings for dates it had to replace. The last tests
 * write the journal to a temporary file, let the installed tools add it up, and compare their cash
 * balance with one computed here.
 */
#include "books/month_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/format_amount.h"
#include "support/month_file.h"

namespace {

using namespace base::literals;

books::MonthBookings march(int year = 2024) {
  return {3, year, fixture::marchBookings()};
}

// Splits at `end`, which must not be empty, or the search would stay at the same place. Text after
// the last line end is left out of the result and fails the check below.
std::vector<std::string> lines(const std::string& text, std::string_view end) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(end, start)) != std::string::npos;
       start = at + end.size()) {
    out.push_back(text.substr(start, at - start));
  }
  EXPECT_EQ(start, text.size()) << "text does not end in a line end";
  return out;
}

TEST(MonthExportCsv, OneRowPerBookingFieldByField) {
  auto rows = lines(books::exportCsv(march(), fixture::twoCentres()), "\r\n");
  // Net is the gross less the VAT in exact decimals, not rounded to cents: 12,345 - 2,06 = 10,285.
  // A correction keeps its signs: -50 - (-4,55) = -45,45. Quotes inside a text are doubled.
  const std::vector<std::string> expected = {
      "Satz;Datum;Beleg;Text;Art;Betrag;USt-Schlüssel;USt-Betrag;Netto;"
      "Zuordnung;Kostenstelle;Kurzname",
      "2;28.02.;übern;übertrag - Disk;E;1500,5;0;0;1500,5;;;",
      "3;1;12;\"Kassa; \"\"Bar\"\"\";E;119,99;2;20;99,99;G;;",
      "4;02.03.;A-7;Büromaterial;A;12,345;2;2,06;10,285;W;1;BÜRO",
      "5;3;13;Storno;E;-50;1;-4,55;-45,45;;;",
      "6;15.03.;99999;Miete;A;1000;3;242,42;757,58;;2;Miete",
      "7;20;;Porto händisch;A;7,5;;1,23;6,27;;;",
      "8;31;14;Ware;E;110;1;10;100;;;",
      "9;31;15;Tageslosung;E;0,1;0;0;0,1;;;",
  };
  // The loop indexes `rows` by this size, so a wrong count has to end the test here.
  ASSERT_EQ(expected.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(expected[i], rows[i]) << "row " << i;
  }
}

TEST(MonthExportCsv, QuotesLineBreaksAndKeepsLeadingBlanks) {
  auto booking = fixture::record({" 5", "1", "a\nb", "A", 1, "0", 0, "7"});
  // The 40 is the record number of the first booking and shows up as the first field of the row.
  // Where it is left out, as in march(), numbering starts at 2, the record after the header.
  books::MonthBookings month{3, 2024, {booking}, 40};
  auto rows = lines(books::exportCsv(month, fixture::twoCentres()), "\r\n");
  ASSERT_EQ(2u, rows.size());
  // A line feed in a text field shows as its PC screen glyph (◙), so no
  // row ever breaks; the cost centre above the count has no short name.
  EXPECT_EQ("40; 5;1;a◙b;A;1;0;0;1;;7;", rows[1]);
  // Called directly, csvField keeps the line break and puts the field in quotes; the glyph above
  // comes from another step of the export.
  EXPECT_EQ("\"a\r\nb\"", books::csvField("a\r\nb"));
}

TEST(MonthExportLedger, TransactionsCarryDateCodeTextAndBalancedPostings) {
  auto out = books::exportLedger(march(), fixture::twoCentres());
  EXPECT_TRUE(out.warnings.empty());
  const std::string receipt =
      "2024-03-01 * (12) Kassa, \"Bar\"\n"
      "    ; Satz 3\n"
      "    Kasse                                         119.99\n"
      "    Einnahmen                                     -99.99\n"
      "    Umsatzsteuer:20%                                 -20\n";
  // The postings of a transaction add up to zero: 10.285 + 2.06 - 12.345. An expenditure takes the
  // gross out of Kasse, while a receipt puts it in and books net and VAT as negative amounts.
  const std::string expense =
      "2024-03-02 * (A-7) Büromaterial\n"
      "    ; Satz 4\n"
      "    Ausgaben:01 BÜRO                              10.285\n"
      "    Vorsteuer:20%                                   2.06\n"
      "    Kasse                                        -12.345\n";
  const std::string handTyped =
      "2024-03-20 * Porto händisch\n"
      "    ; Satz 7\n"
      "    Ausgaben:ohne Kostenstelle                      6.27\n"
      "    Vorsteuer:händisch                              1.23\n"
      "    Kasse                                           -7.5\n";
  // The date field of this booking reads 28.02., yet it is booked on 2024-03-28: the day comes
  // from the field, month and year from the exported month.
  const std::string carryOver =
      "2024-03-28 * (übern) übertrag - Disk\n"
      "    ; Satz 2\n"
      "    Kasse                                         1500.5\n"
      "    Übertrag                                     -1500.5\n";
  const std::string exempt =
      "2024-03-31 * (15) Tageslosung\n"
      "    ; Satz 9\n"
      "    Kasse                                            0.1\n"
      "    Einnahmen                                       -0.1\n";
  for (const std::string* t :
       {&receipt, &expense, &handTyped, &carryOver, &exempt}) {
    EXPECT_NE(std::string::npos, out.journal.find(*t)) << *t;
  }
  EXPECT_NE(std::string::npos,
            out.journal.find("    Ausgaben:02 Miete                  "));
}

TEST(MonthExportLedger, DayThatIsNoDayOfTheMonthTakesTheLastDay) {
  // Five of these fail in February 2023 and fall back to the 28th; the last one names the 28th
  // itself. Records count from 2, so "31.02." is record 6 and gives the fifth warning.
  const char* dates[] = {"29", "", "ab", "0", "31.02.", "28.02."};
  books::MonthBookings february{2, 2023, {}};
  for (const char* d : dates) {
    february.bookings.push_back(fixture::record({d, "1", "x", "E", 1, "0", 0}));
  }
  auto out = books::exportLedger(february, {});
  ASSERT_EQ(5u, out.warnings.size());
  EXPECT_EQ(
      "record 2: the date \"29\" names no day of the month; booked on "
      "2023-02-28",
      out.warnings[0]);
  EXPECT_NE(std::string::npos, out.warnings[4].find("record 6:"));
  std::istringstream in(out.journal);
  std::vector<std::string> dateLines;
  for (std::string line; std::getline(in, line);) {
    // Transactions start in the first column, while their notes and postings are indented.
    if (!line.empty() && line[0] != ' ')
      dateLines.push_back(line.substr(0, 10));
  }
  EXPECT_EQ(std::vector<std::string>(6, "2023-02-28"), dateLines);

  february.year = 2024;  // a leap year has the 29th
  EXPECT_EQ(4u, books::exportLedger(february, {}).warnings.size());
}

TEST(MonthExportLedger, TextsThatWouldReadAsCodeOrStatusStayDescriptions) {
  // The first booking has no receipt number, so a text starting with "(x)" would be read as the
  // transaction's code; its opening parenthesis becomes a bracket. Inside a real code both
  // parentheses change, since the first ")" would end the code early.
  books::MonthBookings month{
      4,
      2024,
      {fixture::record({"1", "", "(x) y", "E", 1, "0", 0}),
       fixture::record({"2", "a(1)", "z", "E", 1, "0", 0})}};
  auto journal = books::exportLedger(month, {}).journal;
  EXPECT_NE(std::string::npos, journal.find("2024-04-01 * [x) y\n"));
  EXPECT_NE(std::string::npos, journal.find("2024-04-02 * (a[1]) z\n"));
}

// A decimal text ("324.715") rounded half up to cents, as a person rounds
// the tools' exact sum ("324,72").
std::string centsOf(const std::string& decimal) {
  bool negative = decimal[0] == '-';
  std::string digits = decimal.substr(negative ? 1 : 0);
  std::size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  std::string fraction =
      point == std::string::npos ? "" : digits.substr(point + 1);
  // Pads or cuts to three digits, so "5" counts as 50 cents and a missing fraction as none.
  fraction.resize(3, '0');
  long cents = std::stol(whole) * 100 + std::stol(fraction.substr(0, 2)) +
               (fraction[2] >= '5' ? 1 : 0);
  return base::formatAmount((negative ? -cents : cents) / 100.0).text;
}

// ledger and hledger read the export; their cash balance is the SALDO of
// the printed journal (receipts' gross less expenditures' gross).
class LedgerToolsTest : public testing::TestWithParam<const char*> {};

// `status` receives what pclose returns, 0 for a command that succeeded. If no pipe can be opened
// it keeps the caller's value.
std::string run(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, n);
  }
  status = pclose(pipe);
  return output;
}

TEST_P(LedgerToolsTest, CashBalanceIsTheJournalSaldo) {
  std::string tool = GetParam();
  // Starts as a failure, so that a shell that could not be started also skips the test.
  int status = -1;
  run("command -v " + tool, status);
  if (status != 0) GTEST_SKIP() << tool << " is not installed";

  auto month = march();
  // A longer month of typed cent amounts, whose double sums carry the
  // usual binary noise.
  for (int i = 0; i < 300; ++i) {
    // 100 receipts and 200 expenditures of 3.33 to 3.39 lower the balance by 336.03. The March
    // bookings alone give 660.745, so the total is 324.715, a half cent that shows which way the
    // rounding goes.
    month.bookings.push_back(fixture::record(
        {"10", "7", "Kaffee", i % 3 ? "A" : "E", 3.33 + (i % 7) * 0.01, "2",
         0.56, i % 2 ? "2" : "* "}));
  }
  double income = 0, expense = 0;
  for (const auto& b : month.bookings)
    (b.kind == "E" ? income : expense) += b.amount;
  double saldo = income - expense;

  std::string path = testing::TempDir() + "h8_export_" +
                     std::to_string(getpid()) + "_" + tool + ".journal";
  // The stream is a temporary: it is closed at the end of this statement, so the file is complete
  // before the tool reads it.
  std::ofstream(path)
      << books::exportLedger(month, fixture::twoCentres()).journal;
  std::string report = run(tool + " -f " + path + " balance Kasse", status);
  std::remove(path.c_str());
  ASSERT_EQ(0, status) << report;
  std::istringstream in(report);
  std::string amount, account;
  in >> amount >> account;
  ASSERT_EQ("Kasse", account) << report;
  double shown = std::strtod(amount.c_str(), nullptr);
  EXPECT_NEAR(saldo, shown, 1e-9) << report;
  // The doubles may differ by binary noise, but both ways of rounding have to show the same cents.
  EXPECT_EQ(base::formatAmount(saldo).text, centsOf(amount)) << report;
}

INSTANTIATE_TEST_SUITE_P(Tools, LedgerToolsTest,
                         testing::Values("ledger", "hledger"));

}  // namespace
