// The report commands on a drive of 2020, when Germany's rates changed on
// 1 July: each takes the year from books_year and each month's rates from
// vat_rates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/report_commands.h"
#include "app/year_end_commands.h"
#include "books/month_journal.h"
#include "books/vat_rates.h"
#include "support/month_file.h"
#include "support/report_rig.h"

namespace {

// The header is made from the same bookings as the body, so the two agree and check has only the
// VAT left to object to.
std::string monthFile(const std::vector<books::JournalRecord>& bookings) {
  return fixture::monthFile(bookings, fixture::countedHeader(bookings));
}

// Every VAT amount is the share contained in the gross amount at its month's rate: 119 holds 19 at
// 19 % in June, 116 holds 16 at 16 % in July. Key 2 takes the second rate of a period, key 1 the
// first.
struct BooksYear : support::ReportRig {
  BooksYear() {
    std::string error;
    settings.vatRates = *books::VatRates::parse(
        "7 19 0; 2020-07-01 5 16 0; 2021-01-01 7 19 0", error);
    settings.booksYear = 2020;
    diskette.setFile(
        "JUNI",
        monthFile({fixture::record({"1", "1", "Losung", "E", 119, "2", 19}),
                   fixture::record({"2", "2", "Buch", "E", 107, "1", 7})}));
    diskette.setFile(
        "JULI",
        monthFile({fixture::record({"1", "3", "Losung", "E", 116, "2", 16}),
                   fixture::record({"2", "4", "Buch", "E", 105, "1", 5})}));
  }
};

TEST_F(BooksYear, VatTakesTheRatesOfTheMonthInTheBooksYear) {
  // The three rows are matched as one string, so their order by rate and the row of zeros for 0 %
  // are tested too.
  ASSERT_EQ(0, run(app::reportVat, {"--month", "7", "--format", "csv"}))
      << err.str();
  EXPECT_NE(std::string::npos,
            out.str().find("\r\n0 %;0,00;0,00;0,00;0,00;0,00\r\n"
                           "5 %;105,00;5,00;0,00;0,00;5,00\r\n"
                           "16 %;116,00;16,00;0,00;0,00;16,00\r\n"))
      << out.str();
  // The same file read as a July of 2021.
  settings.booksYear = 2021;
  out.str("");
  ASSERT_EQ(0, run(app::reportVat, {"--month", "7", "--format", "csv"}));
  // Only the rate's label follows the year. The VAT stays the 5,00 of the booking; worked out anew
  // at 7 %, 105,00 would hold 6,87.
  EXPECT_NE(std::string::npos, out.str().find("\r\n7 %;105,00;5,00;"))
      << out.str();
}

TEST_F(BooksYear, ExportDatesInTheBooksYearAtItsRatesWithoutANotice) {
  ASSERT_EQ(0, run(app::exportMonth, {"--month", "7", "--format", "ledger"}));
  EXPECT_EQ("", err.str());
  EXPECT_NE(std::string::npos, out.str().find("\n2020-07-01 * (3) Losung\n"));
  EXPECT_NE(std::string::npos, out.str().find("\n    Umsatzsteuer:16%  "));
  out.str("");
  // The option wins over settings.booksYear, which is still 2020 here, and moves both the date and
  // the rate.
  ASSERT_EQ(0, run(app::exportMonth,
                   {"--month", "7", "--format", "ledger", "--year", "2021"}));
  EXPECT_NE(std::string::npos, out.str().find("\n2021-07-01 * (3) Losung\n"));
  EXPECT_NE(std::string::npos, out.str().find("\n    Umsatzsteuer:19%  "));
}

TEST_F(BooksYear, CheckHoldsEachMonthToItsOwnRates) {
  EXPECT_EQ(0, run(app::checkBooks, {})) << out.str();
  settings.booksYear = 2021;
  out.str("");
  // At 19 % the 116 of July would hold 18,52, not 16, hence the finding. June's rates are the same
  // in both years, so it stays without one. The header counts as record 1, which makes the first
  // booking Satz 2.
  EXPECT_EQ(app::kExitFindings, run(app::checkBooks, {}));
  EXPECT_NE(std::string::npos,
            out.str().find("JULI, Satz 2: Die Umsatzsteuer 16,-- weicht"))
      << out.str();
  EXPECT_EQ(std::string::npos, out.str().find("JUNI, Satz")) << out.str();
}

TEST_F(BooksYear, YearWithoutYearIsTheBooksYear) {
  ASSERT_EQ(0, run(app::reportYear, {"--format", "csv"})) << err.str();
  // The columns are the rates of both months together, in rising order: 5 and 16 from July, 7 and
  // 19 from June.
  EXPECT_TRUE(out.str().starts_with(
      "Monat;Einnahmen;Ausgaben;Umsatz netto;USt 5 %;USt 7 %;USt 16 %;"
      "USt 19 %;USt übrige;Vorsteuer;Kassastand\r\n"))
      << out.str();
  out.str("");
  ASSERT_EQ(0, run(app::reportYear, {"--format", "ledger"})) << err.str();
  EXPECT_NE(std::string::npos, out.str().find("\n2020-06-01 * (1) Losung\n"));
  EXPECT_NE(std::string::npos, out.str().find("account Umsatzsteuer:16%\n"));
  EXPECT_NE(std::string::npos, out.str().find("account Umsatzsteuer:19%\n"));
}

}  // namespace
