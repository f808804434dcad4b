/*
 * Runs the check of the books and the yearly report on a test diskette and compares exit status,
 * output and error text. The fixture fills twelve equal months, and a test then replaces, drops or
 * damages some of them before it calls run. Tests that run a command more than once empty out or
 * err in between, so that a comparison sees the text of one run. Several keep a copy of the
 * diskette's files to show that the command changed nothing on the drive.
 */
#include "app/year_end_commands.h"

#include <gtest/gtest.h>

#include "app/report_commands.h"
#include "books/change_log.h"
#include "books/month_journal.h"
#include "books/vat.h"
#include "support/month_file.h"
#include "support/report_rig.h"

namespace {

using namespace base::literals;

// What check says last on a drive the program wrote no change log on.
constexpr const char* kNoLog =
    "Kein Änderungsprotokoll (PROTOKOL) auf dem Laufwerk A:; die Dateien "
    "sind nur in sich geprüft.\n";

// The header is built from the same bookings, so its count agrees with the records after it. A
// test that wants a damaged file has to alter it afterwards.
std::string monthFile(const std::vector<books::JournalRecord>& bookings) {
  return fixture::monthFile(bookings, fixture::countedHeader(bookings));
}

books::JournalRecord receipt(const char* day, double amount) {
  return fixture::record(
      {day, "1", "Losung", "E", amount, "2", books::computeVat(amount, "2")});
}

// The cost centre is a field of two characters. The default "1 " is one of the two centres the
// fixture sets up; "3 " is not and brings a finding.
books::JournalRecord expenditure(const char* day, double amount,
                                 const char* centre = "1 ") {
  return fixture::record({day, "2", "Ware", "A", amount, "1",
                          books::computeVat(amount, "1"), centre});
}

// Every month: a receipt of 300 on the 2nd, 200 spent on the 20th.
struct YearEnd : support::ReportRig {
  // Each month adds 300 - 200 = 100 to the cash, which makes 1200 in a year with nothing brought
  // in. The receipt comes first, so the cash does not fall below zero.
  YearEnd() {
    for (int month = 1; month <= 12; ++month) {
      setMonth(month, {receipt("2", 300), expenditure("20", 200)});
    }
    // The count and both lists of names have to agree on two cost centres. Büro stands second,
    // which makes it the "02 BÜRO" of the ledger journal.
    diskette.setFile("AUFZÄHL", " 2 \r\n");
    diskette.setFile("AUFTEIL",
                     std::string("Waren\r\n\r\n\r\nBüro\r\n\r\n\r\n"_cp));
    diskette.setFile("KURZ", std::string("WAREN\r\nBÜRO\r\n"_cp));
  }

  // Replaces the month as a whole: nothing stays of the fixture's two bookings, and the header
  // count follows the new list.
  void setMonth(int month, const std::vector<books::JournalRecord>& bookings) {
    diskette.files[std::string(books::monthNameOf(month))] =
        monthFile(bookings);
  }
  // Dropping a month that is already gone does nothing, so a test may drop all twelve after
  // dropping one.
  void dropMonth(int month) {
    diskette.files.erase(std::string(books::monthNameOf(month)));
  }
};

TEST_F(YearEnd, CleanDriveSaysInOneLineWhatWasChecked) {
  auto before = diskette.files;
  EXPECT_EQ(0, run(app::checkBooks, {})) << err.str();
  EXPECT_EQ(std::string("Geprüft: 12 Monatsdateien mit 24 Buchungen; nichts "
                        "gefunden.\n") +
                kNoLog,
            out.str());
  EXPECT_EQ("", err.str());
  EXPECT_EQ(before, diskette.files);

  out.str("");
  EXPECT_EQ(0, run(app::checkBooks, {"--month", "3"}));
  EXPECT_EQ(
      std::string("Geprüft: MÄRZ mit 2 Buchungen; nichts gefunden.\n") + kNoLog,
      out.str());
}

TEST_F(YearEnd, FindingsAreListedWithMonthAndRecordAndExitOne) {
  // The header is record 1, so the first booking is "Satz 2" and this third one "Satz 4". It has
  // two faults, the day and the VAT key, and each is listed on its own.
  auto late = receipt("31", 300);
  late.vatKey = "5";
  setMonth(4, {receipt("2", 300), expenditure("20", 200, "3 "), late});
  // Eleven files remain: ten with 2 bookings and April with 3 give the 23 in the summary.
  dropMonth(6);
  EXPECT_EQ(app::kExitFindings, run(app::checkBooks, {}));
  EXPECT_EQ(
      "APRIL, Satz 3: Die Ausgabe hat keine angelegte Kostenstelle (Schlüssel "
      "„3“, angelegt sind 1 bis 2).\n"
      "APRIL, Satz 4: Das Datum „31“ nennt keinen Tag des Monats.\n"
      "APRIL, Satz 4: Den USt-Schlüssel „5“ gibt es nicht (0 bis 3, leer bei "
      "händischer Umsatzsteuer).\n"
      "Geprüft: 11 Monatsdateien mit 23 Buchungen (keine Datei für JUNI); 3 "
      "Befunde.\n" +
          std::string(kNoLog),
      out.str());
}

TEST_F(YearEnd, CashRunsOnFromTheMonthsBefore) {
  // January leaves 100 in the till, so February may spend 80 before its
  // first receipt; March spends 130 of the 120 then left.
  setMonth(2, {expenditure("1", 80), receipt("2", 300), expenditure("3", 200)});
  // February ends with 100 - 80 + 300 - 200 = 120, so 250 spent on the 1st takes the cash to -130.
  // The receipt on the 2nd comes too late to prevent the finding.
  setMonth(3, {expenditure("1", 250), receipt("2", 300)});
  EXPECT_EQ(app::kExitFindings, run(app::checkBooks, {"--month", "3"}));
  EXPECT_EQ(
      "MÄRZ, Satz 2: Der Kassastand steht nach dieser Buchung unter null "
      "(-130,--).\n"
      "Geprüft: MÄRZ mit 2 Buchungen; 1 Befund.\n" +
          std::string(kNoLog),
      out.str());
  out.str("");
  // February alone still needs January's 100: without it the 80 spent first would be a finding.
  EXPECT_EQ(0, run(app::checkBooks, {"--month", "2"}));
}

// The cash began every year at zero: a January that spends the cash
// brought into the year before its first receipt was a finding.
TEST_F(YearEnd, CashStartsWithTheCashBroughtIntoTheYear) {
  setMonth(1, {expenditure("1", 250), receipt("2", 300)});
  // The finding for a year that starts with no cash. The loop keeps the words before the bracket
  // and puts each case's own amount behind them.
  const std::string belowZero =
      "JÄNNER, Satz 2: Der Kassastand steht nach dieser Buchung unter null "
      "(-250,--).\n";
  struct Case {
    const char* name;
    double setting;
    app::CommandArguments arguments;
    const char* finding;  // "" for none
  };
  // January first spends 250. From 0 that leaves -250, from 300 it leaves 50, and from 250 exactly
  // 0, which is no finding. From 249,99 it leaves -0,01; this case also shows that --opening wins,
  // as the setting of 300 would have been enough.
  const Case cases[] = {
      {"none brought in", 0, {}, "(-250,--)"},
      {"the setting", 300, {}, ""},
      {"--opening", 0, {"--opening", "250"}, ""},
      {"--opening before the setting", 300, {"--opening", "249,99"}, "(-0,01)"},
      {"only the month asked for, from January on", 300, {"--month", "3"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.openingCash = c.setting;
    out.str("");
    int status = run(app::checkBooks, c.arguments);
    if (*c.finding == 0) {
      EXPECT_EQ(0, status) << out.str();
    } else {
      EXPECT_EQ(app::kExitFindings, status);
      EXPECT_TRUE(out.str().starts_with(
          belowZero.substr(0, belowZero.find('(')) + c.finding))
          << out.str();
    }
  }
}

TEST_F(YearEnd, NoMonthFileExitsFive) {
  dropMonth(5);
  EXPECT_EQ(app::kExitNoReport, run(app::checkBooks, {"--month", "5"}));
  EXPECT_EQ("kassabuch: no journal of MAI (month 5) on drive A:\n", err.str());
  for (int month = 1; month <= 12; ++month) dropMonth(month);
  // The cost centre files are still on the drive, so it is the lack of month files that ends the
  // run, not an empty drive.
  auto before = diskette.files;
  err.str("");
  EXPECT_EQ(app::kExitNoReport, run(app::checkBooks, {}));
  EXPECT_EQ("kassabuch: no month journal on drive A:\n", err.str());
  EXPECT_EQ(before, diskette.files);
}

TEST_F(YearEnd, UnreadableCountFileIsAFinding) {
  // A count that is not a number is one finding, and it switches off the test of cost centres, so
  // January's expenditure adds none of its own.
  diskette.setFile("AUFZÄHL", "viele\r\n");
  EXPECT_EQ(app::kExitFindings, run(app::checkBooks, {"--month", "1"}));
  EXPECT_EQ(
      "AUFZÄHL: Die Zahl der Kostenstellen ist nicht lesbar; die "
      "Kostenstellen der Ausgaben sind nicht geprüft.\n"
      "Geprüft: JÄNNER mit 2 Buchungen; 1 Befund.\n" +
          std::string(kNoLog),
      out.str());
}

TEST_F(YearEnd, ALoggedDriveListsWhatTheLogFindsAndEndsWithItsLastDigest) {
  // March's third booking stored by the program after the drive began its
  // log, then changed by hand; the log's next append was cut short.
  std::vector<books::JournalRecord> march = {receipt("2", 300),
                                             expenditure("20", 200)};
  march.push_back(receipt("25", 40));
  // The entry must be made while the booking is still unaltered, as it is what the check compares
  // the file with. The third booking is record 4, after the header. This one append yields entry
  // 2, because the log begins with an entry of its own.
  books::ChangeLog(diskette).append(
      {2026, 3, 28, 17, 5, 9},
      books::bookingEntry(3, 4, books::encodeBooking(march.back()),
                          fixture::countedHeader(march)));
  // Read before the cut line is added: the report has to end with the digest of the last whole
  // entry.
  const std::string last =
      books::digestText(*books::ChangeLog(diskette).lastDigest());
  // "Losung" becomes "losung". One letter is enough to differ from the logged booking, while day,
  // amount and VAT stay valid and cause no further finding.
  march.back().text[0] = 'l';
  setMonth(3, march);
  // The line stops after the time and has no line end, as an interrupted write leaves it.
  diskette.files["PROTOKOL"] += "3 2026-03-28T17:06";
  auto before = diskette.files;
  EXPECT_EQ(app::kExitFindings, run(app::checkBooks, {}));
  EXPECT_EQ(
      "MÄRZ, Satz 4: Die Buchung wurde außerhalb des Programms geändert: sie "
      "ist nicht mehr die, die Eintrag Nr. 2 "
      "gebucht hat.\n"
      "Hinweis, PROTOKOL: Die letzte Zeile des Protokolls (Zeile 3) ist kein "
      "ganzer Eintrag; ein Stromausfall hat sie beim Schreiben "
      "abgeschnitten.\n"
      "Geprüft: 12 Monatsdateien mit 25 Buchungen; 1 Befund.\n"
      "Letzter Protokolleintrag: Nr. 2 vom 28.03.2026, 17:05:09 Uhr, SHA-256 " +
          last + "\n",
      out.str());
  EXPECT_EQ(before, diskette.files);

  // Another month's findings wait for a check of that month.
  out.str("");
  // The cut line is a note and not a finding: it is printed, but the exit status stays 0.
  EXPECT_EQ(0, run(app::checkBooks, {"--month", "2"})) << out.str();
  EXPECT_TRUE(out.str().starts_with("Hinweis, PROTOKOL: ")) << out.str();
}

TEST_F(YearEnd, WrongUseAndWrongPasswordReadNothing) {
  // --year belongs to the yearly report, not to check. "1.500,--" is how the reports print an
  // amount, but --opening does not take that form.
  const app::CommandArguments wrong[] = {
      {"--month", "13"},         {"--month"},  {"märz"}, {"--year", "2024"},
      {"--opening", "1.500,--"}, {"--opening"}};
  for (const auto& arguments : wrong) {
    EXPECT_EQ(app::kExitWrongUse, run(app::checkBooks, arguments));
  }
  // Wrong use is turned down before the password is asked for, and a wrong password before the
  // diskette is touched. The operation count below therefore covers both parts of the test.
  EXPECT_EQ(0, passwordAsked);
  password = "54321";
  EXPECT_EQ(app::kExitWrongPassword, run(app::checkBooks, {}));
  EXPECT_EQ(0, diskette.operationCount());
  EXPECT_EQ("", out.str());
}

// --- year -----------------------------------------------------------------

TEST_F(YearEnd, YearAddsUpTheTwelveMonthsAndNamesTheMissingOnes) {
  // The drive holds June to December: June was continued on it with the
  // 2500 the full diskette had left.
  for (int month = 1; month <= 5; ++month) dropMonth(month);
  // The 2500 carried over is cash but not a receipt: June's line still shows 300 taken in, and the
  // 2500 has its own line under the table.
  setMonth(6, {fixture::carryOver("15.06.", 2500), receipt("20", 300),
               expenditure("25", 200)});
  auto before = diskette.files;
  ASSERT_EQ(0, run(app::reportYear, {"--year", "2024"})) << err.str();
  std::string table = out.str();
  EXPECT_TRUE(table.starts_with("Jahresübersicht 2024\n")) << table;
  EXPECT_NE(std::string::npos, table.find("\nMAI (keine Datei)  "));
  EXPECT_NE(std::string::npos, table.find("\nJUNI   "));
  // Seven months of 100 more, on top of what June brought forward.
  EXPECT_TRUE(table.ends_with(
      "\nÜbertrag (Kassastand vom vollen Datenträger)  2.500,--\n"
      "------------------------------------------------------\n"
      "Kassastand am Jahresende                      3.200,--\n"))
      << table;
  EXPECT_EQ(before, diskette.files);

  out.str("");
  // The year is joined by "=" here, so this run covers that way of writing an option as well.
  ASSERT_EQ(0, run(app::reportYear, {"--year=2024", "--format", "csv"}));
  EXPECT_TRUE(out.str().ends_with(";3200,00\r\n")) << out.str();
  EXPECT_NE(std::string::npos,
            out.str().find("\r\nJUNI;300,00;200,00;250,00;0,00;50,00;"));
}

TEST_F(YearEnd, YearShowsTheCashBroughtIntoTheYear) {
  // The 900 must lose to --opening. January then ends with 1500,50 + 100 = 1.600,50 and the year
  // with 1500,50 + 12 × 100 = 2.700,50.
  settings.openingCash = 900;
  ASSERT_EQ(0, run(app::reportYear, {"--year", "2024", "--opening", "1500,5"}))
      << err.str();
  std::string table = out.str();
  // Each month's cash starts from it, and so does the year's end.
  EXPECT_NE(std::string::npos, table.find("   1.600,50\nFEBRUAR  ")) << table;
  EXPECT_TRUE(table.ends_with(
      "\nKassastand am Jahresanfang                    1.500,50\n"
      "Übertrag (Kassastand vom vollen Datenträger)      0,--\n"
      "------------------------------------------------------\n"
      "Kassastand am Jahresende                      2.700,50\n"))
      << table;
}

TEST_F(YearEnd, DamagedMonthIsNamedAndEndsTheYear) {
  // Leaves the header and the first booking. The header still counts two bookings, up to record 3,
  // and that mismatch is what the message reports.
  diskette.files["MAI"].resize(diskette::kRecordSize * 2);
  EXPECT_EQ(app::kExitNoReport, run(app::reportYear, {"--year", "2024"}));
  EXPECT_EQ(
      "kassabuch: the journal of MAI (month 5) on drive A: is damaged (its "
      "header counts bookings up to record 3, but the file holds 2 whole "
      "records); 'kassabuch check --month 5' tells more\n",
      err.str());
  // One damaged month stops the whole report. A table of the other eleven could be taken for the
  // year's figures.
  EXPECT_EQ("", out.str());
  for (int month = 1; month <= 12; ++month) dropMonth(month);
  err.str("");
  EXPECT_EQ(app::kExitNoReport, run(app::reportYear, {"--year", "2024"}));
  EXPECT_EQ("kassabuch: no month journal on drive A:\n", err.str());
}

TEST_F(YearEnd, YearTakesAYearAndAKnownFormat) {
  struct Case {
    app::CommandArguments arguments;
    const char* message;
  };
  // The last amount ends in two capital letters O, not zeros, so it is no number.
  const Case cases[] = {
      {{"--year", "24x"}, "year: --year takes 1 to 9999"},
      {{"--year", "2024", "--format", "xls"}, "year: --format takes"},
      {{"--year", "2024", "--month", "3"}, "unknown option --month"},
      {{"--year", "2024", "--opening", "15OO"},
       "year: --opening takes an amount such as 1234.56 or 1234,56"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    err.str("");
    EXPECT_EQ(app::kExitWrongUse, run(app::reportYear, c.arguments));
    EXPECT_NE(std::string::npos, err.str().find(c.message)) << err.str();
    // Wrong use says where help is.
    EXPECT_TRUE(
        err.str().starts_with("kassabuch: ") &&
        err.str().ends_with("\nTry 'kassabuch --help' for more information.\n"))
        << err.str();
  }
  EXPECT_EQ(0, passwordAsked);
}

// The transactions of a ledger journal: everything from the first dated
// line on.
std::string transactions(const std::string& journal) {
  // The line break in the pattern ties the date to the start of a line, and the declarations
  // provide a line before it. The result begins behind that break; a journal without a dated line
  // gives an empty text.
  std::size_t first = journal.find("\n2024-");
  return first == std::string::npos ? "" : journal.substr(first + 1);
}

TEST_F(YearEnd, LedgerJournalIsTheMonthExportsJoinedWithOneDeclaration) {
  dropMonth(4);
  auto odd = receipt("31", 50);  // June has no 31st: booked on the 30th
  setMonth(6, {odd, expenditure("1", 20, "2 ")});
  std::string joined;
  for (int month = 1; month <= 12; ++month) {
    if (month == 4) continue;
    out.str("");
    ASSERT_EQ(0,
              run(app::exportMonth, {"--month", std::to_string(month), "--year",
                                     "2024", "--format", "ledger"}));
    // The added line break makes the blank line that separates two months in the yearly journal.
    // The one before January is too many and is cut off in the comparison.
    joined += "\n" + transactions(out.str());
  }
  out.str("");
  // June's own export meets the same odd date, so err is emptied to compare the yearly run's
  // warning alone.
  err.str("");
  ASSERT_EQ(0, run(app::reportYear, {"--year", "2024", "--format", "ledger"}))
      << err.str();
  std::string journal = out.str();
  EXPECT_TRUE(journal.starts_with("; keine Datei für APRIL\n\n")) << journal;
  EXPECT_EQ(joined.substr(1), transactions(journal));
  std::string declarations = journal.substr(0, journal.find("\n2024-"));
  // Equal positions mean that the word does not occur a second time, although eleven months went
  // into the journal.
  EXPECT_EQ(declarations.find("commodity"), declarations.rfind("commodity"));
  EXPECT_NE(std::string::npos, declarations.find("account Ausgaben:02 BÜRO"));
  EXPECT_EQ(
      "kassabuch: JUNI, record 2: the date \"31\" names no day of the month; "
      "booked on 2024-06-30\n",
      err.str());
}

TEST_F(YearEnd, LedgerJournalBooksTheCashBroughtIntoTheYearFirst) {
  out.str("");
  ASSERT_EQ(0, run(app::reportYear, {"--year", "2024", "--format", "ledger"}));
  std::string without = out.str();
  // Without opening cash there is neither an opening transaction nor an account for it.
  EXPECT_EQ(std::string::npos, without.find("Saldovortrag"));

  settings.openingCash = 1234.5;
  out.str("");
  ASSERT_EQ(0, run(app::reportYear, {"--year", "2024", "--format", "ledger"}));
  std::string journal = out.str();
  std::string declarations = journal.substr(0, journal.find("\n2024-"));
  EXPECT_NE(std::string::npos,
            declarations.find("account Saldovortrag\n    ; type: E\n"))
      << declarations;
  // The opening transaction balances to zero and stands before all others. The rest must be the
  // same text as in the run without opening cash.
  EXPECT_EQ(
      "2024-01-01 * Kassastand am Jahresanfang\n"
      "    Kasse                                         1234.5\n"
      "    Saldovortrag                                 -1234.5\n"
      "\n" +
          transactions(without),
      transactions(journal));
}

TEST_F(YearEnd, WorkbookGoesIntoAFileOrAPipeOnly) {
  ASSERT_EQ(0, run(app::reportYear, {"--year", "2024", "--format", "xlsx"}));
  // An xlsx workbook is a zip archive, and those begin with the letters PK.
  EXPECT_TRUE(out.str().starts_with("PK")) << out.str().substr(0, 16);
  out.str("");
  // The command that has just succeeded is refused once the output is a terminal, and no byte of
  // the workbook may get out before that.
  outIsTerminal = true;
  EXPECT_EQ(app::kExitWrongUse,
            run(app::reportYear, {"--year", "2024", "--format", "xlsx"}));
  EXPECT_NE(std::string::npos, err.str().find("not to the terminal"));
  EXPECT_EQ("", out.str());
}

}  // namespace
