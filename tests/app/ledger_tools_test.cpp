// The ledger export read by the real hledger and ledger: strict checks
// pass, and the cash balance and the revenue are the printed journal's
// SALDO and net turnover for the same month; the year's journal shows the
// cash brought into the year and the figures of `kassabuch year`.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/report_commands.h"
#include "app/year_end_commands.h"
#include "books/journal_totals.h"
#include "support/month_file.h"
#include "support/report_rig.h"
#include "support/temp_directory.h"
#include "support/tool_run.h"

namespace {

using support::runTool;
using support::shellQuoted;

// "1.234,56", "12,--", "-4.500,--" or "94497.37" as "1234.56".
std::string plainCents(std::string printed) {
  std::string out;
  for (char c : printed) {
    if (c == '.' && printed.find(',') != std::string::npos) continue;
    out += c == ',' ? '.' : c;
  }
  if (out.ends_with(".--")) out.replace(out.size() - 2, 2, "00");
  return out;
}

// The amount the printout shows after `label`.
std::string printedAmount(const std::string& bytes, const std::string& label) {
  std::size_t at = bytes.find(label);
  if (at == std::string::npos) return "(no " + label + ")";
  at = bytes.find_first_not_of(" :", at + label.size());
  std::size_t end = bytes.find_first_not_of("0123456789.,-", at);
  return plainCents(bytes.substr(at, end - at));
}

// A decimal text rounded to cents, half up (as the printout rounds) or
// half to even (as hledger rounds what it shows).
std::string roundedCents(const std::string& decimal, bool halfEven) {
  bool negative = decimal[0] == '-';
  std::string digits = decimal.substr(negative ? 1 : 0);
  std::size_t point = digits.find('.');
  std::string fraction =
      point == std::string::npos ? "" : digits.substr(point + 1);
  long long cents = std::stoll(digits.substr(0, point)) * 100 +
                    std::stoll((fraction + "00").substr(0, 2));
  std::string rest = fraction.size() > 2 ? fraction.substr(2) : "";
  bool half = !rest.empty() && rest[0] == '5' &&
              rest.find_first_not_of('0', 1) == std::string::npos;
  if (!rest.empty() && rest[0] >= '5' &&
      !(half && halfEven && cents % 2 == 0)) {
    ++cents;
  }
  if (negative && cents != 0) cents = -cents;
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "",
                std::llabs(cents) / 100, std::llabs(cents) % 100);
  return text;
}

// The value hledger's csv report gives a row, "" when it has none.
std::string csvRow(const std::string& report, const std::string& row,
                   std::size_t from = 0) {
  std::string key = "\"" + row + "\",\"";
  std::size_t at = report.find(key, from);
  if (at == std::string::npos) return "";
  at += key.size();
  return report.substr(at, report.find('"', at) - at);
}

struct ToolMonth {
  const char* name;
  int month;
  std::vector<books::JournalRecord> bookings;
};

std::vector<ToolMonth> toolMonths() {
  // Typed cent amounts, whose double sums carry the usual binary noise.
  std::vector<books::JournalRecord> busy;
  for (int i = 0; i < 300; ++i) {
    busy.push_back(fixture::record({"10", "7", "Kaffee", i % 3 ? "A" : "E",
                                    3.33 + (i % 7) * 0.01, "2", 0.56,
                                    i % 2 ? "2" : "* "}));
  }
  return {{"MÄRZ", 3, fixture::marchBookings()},
          {"APRIL", 4, fixture::aprilBookings()},
          {"MAI", 5, busy},
          {"JUNI", 6, {}}};
}

class LedgerTools : public support::ReportRig {
 protected:
  void SetUp() override {
    putMarchAndTwoCentres();
    for (const char* tool : {"hledger", "ledger"}) {
      ASSERT_TRUE(support::haveTool(tool))
          << tool << " is missing: run scripts/setup test";
    }
  }

  // The month's ledger export in a file, and its printed journal.
  std::string exportMonth(const ToolMonth& m, std::string& printout) {
    diskette.setFile(m.name, fixture::monthFile(m.bookings));
    out.str("");
    std::string month = std::to_string(m.month);
    EXPECT_EQ(0, run(app::exportMonth, {"--month", month, "--format", "ledger",
                                        "--year", "2024"}))
        << err.str();
    std::string path = (directory.path() / (month + ".journal")).string();
    directory.put(month + ".journal", out.str());
    sink.clear();
    if (!m.bookings.empty()) {
      EXPECT_EQ(0, run(app::printMonth, {"journal", "--month", month}));
    }
    printout = sink.bytes();
    return path;
  }

  support::TempDirectory directory{"kassabuch-ledger"};
};

TEST_F(LedgerTools, StrictChecksPassOnEveryExport) {
  for (const ToolMonth& m : toolMonths()) {
    SCOPED_TRACE(m.name);
    std::string printout;
    std::string file = shellQuoted(exportMonth(m, printout));
    support::ToolRun strict = runTool("hledger -f " + file + " check --strict");
    EXPECT_EQ(0, strict.status) << strict.output;
    support::ToolRun pedantic =
        runTool("ledger -f " + file + " --pedantic balance");
    EXPECT_EQ(0, pedantic.status) << pedantic.output;
    EXPECT_EQ(std::string::npos, pedantic.output.find("rror"))
        << pedantic.output;
    EXPECT_EQ(std::string::npos, pedantic.output.find("arning"))
        << pedantic.output;
  }
}

// A figure the printout shows beside the same figure shown by hledger,
// both from the exact decimal sum `exact` of the stored amounts. They are
// the same cent, unless the sum lies exactly on half a cent: hledger then
// shows the even cent (banker's rounding), the printout the cent its
// binary sum rounds to, and the two may differ by that cent.
void expectSameCent(const std::string& printed, const std::string& hledger,
                    const std::string& exact) {
  SCOPED_TRACE("exact sum " + exact);
  std::string up = roundedCents(exact, false);
  std::string even = roundedCents(exact, true);
  EXPECT_EQ(even, hledger);
  if (up == even) {
    EXPECT_EQ(printed, hledger);
  } else {
    EXPECT_TRUE(printed == up || printed == even) << printed;
  }
}

// The first amount of `ledger balance ACCOUNT`: its exact sum.
std::string exactBalance(const std::string& file, const std::string& account) {
  std::istringstream in(
      runTool("ledger -f " + file + " balance " + account).output);
  std::string amount;
  in >> amount;
  return amount;
}

TEST_F(LedgerTools, BalanceSheetAndIncomeStatementShowThePrintedFigures) {
  for (const ToolMonth& m : toolMonths()) {
    if (m.bookings.empty()) continue;
    SCOPED_TRACE(m.name);
    std::string printout;
    std::string file = shellQuoted(exportMonth(m, printout));
    books::JournalTotals totals;
    long record = 2;
    for (const auto& b : m.bookings) totals.add(record++, b);
    std::string exactCash = exactBalance(file, "Kasse");
    EXPECT_NEAR(totals.balance(), std::strtod(exactCash.c_str(), nullptr),
                1e-9);

    std::string bs = runTool("hledger -f " + file + " bs -O csv").output;
    expectSameCent(printedAmount(printout, "SALDO"), csvRow(bs, "Kasse"),
                   exactCash);

    std::string is = runTool("hledger -f " + file + " is -O csv").output;
    std::size_t revenues = is.find("\"Revenues\"");
    std::size_t expenses = is.find("\"Expenses\"");
    ASSERT_NE(std::string::npos, revenues) << is;
    ASSERT_NE(std::string::npos, expenses) << is;
    std::string exactRevenue = exactBalance(file, "Einnahmen");
    if (exactRevenue.starts_with("-")) exactRevenue.erase(0, 1);
    expectSameCent(printedAmount(printout, "(Umsatz ohne MWST"),
                   csvRow(is, "Einnahmen", revenues), exactRevenue);
    EXPECT_NEAR(totals.expenseGross - totals.expenseVat,
                std::strtod(csvRow(is, "total", expenses).c_str(), nullptr),
                0.005)
        << is;
    EXPECT_NE(std::string::npos, is.find("\"Ausgaben:", expenses)) << is;
  }
}

// --- the year -------------------------------------------------------------

// A decimal text ("1234.56", "-0.5", "0", "1234,56") as whole cents.
long long centsOf(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  bool negative = text.starts_with("-");
  if (negative) text.erase(0, 1);
  std::size_t point = text.find('.');
  std::string fraction =
      point == std::string::npos ? "" : text.substr(point + 1);
  EXPECT_LE(fraction.size(), 2u) << text;
  long long cents = std::stoll(text.substr(0, point)) * 100 +
                    std::stoll((fraction + "00").substr(0, 2));
  return negative ? -cents : cents;
}

// Thousandths, the exact form of the amounts below (none has more than
// three decimals), and the cent they round to: half away from zero as
// `year` rounds, or half to even as hledger shows.
long long milli(double amount) { return std::llround(amount * 1000); }
long long roundedMilli(long long milli, bool halfEven) {
  long long magnitude = std::llabs(milli), cents = magnitude / 10;
  long long rest = magnitude % 10;
  if (rest > 5 || (rest == 5 && !(halfEven && cents % 2 == 0))) ++cents;
  return milli < 0 ? -cents : cents;
}

// A month's figures in thousandths, as the year adds them up.
struct MonthSums {
  long long receipts = 0, expenses = 0, outputVat = 0, inputVat = 0,
            cashChange = 0;
};

MonthSums sumsOf(const std::vector<books::JournalRecord>& bookings) {
  MonthSums sums;
  long record = books::kFirstBookingRecord;
  for (const books::JournalRecord& b : bookings) {
    bool carryOver = books::isCarryOverBooking(record++, b);
    if (books::isReceipt(b)) {
      sums.cashChange += milli(b.amount);
      if (carryOver) continue;
      sums.receipts += milli(b.amount);
      sums.outputVat += milli(b.vatAmount);
    } else {
      sums.cashChange -= milli(b.amount);
      sums.expenses += milli(b.amount);
      sums.inputVat += milli(b.vatAmount);
    }
  }
  return sums;
}

// The cells of a csv made of ";" rows ending in CR LF (no quoted cells).
std::vector<std::vector<std::string>> semicolonRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    rows.emplace_back();
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ';');) {
      rows.back().push_back(cell);
    }
  }
  return rows;
}

// The twelve month columns of hledger's "total" row for `query`, in cents.
std::vector<long long> hledgerMonths(const std::string& file,
                                     const std::string& query, bool negate) {
  support::ToolRun run =
      runTool("hledger -f " + file + " bal -M -O csv " + query);
  EXPECT_EQ(0, run.status) << run.output;
  std::string row = run.output.substr(run.output.find("\n\"total\""));
  std::vector<long long> months;
  for (std::size_t at = row.find("\",\""); at != std::string::npos;
       at = row.find("\",\"", at + 1)) {
    std::size_t start = at + 3;
    long long cents = centsOf(row.substr(start, row.find('"', start) - start));
    months.push_back(negate ? -cents : cents);
  }
  EXPECT_EQ(12u, months.size()) << run.output;
  return months;
}

// The year's figures are exact sums to the cent, hledger's figures for the
// same journal, over a year of every key, a hand-typed VAT, corrections,
// a continued month, amounts of three decimals (some sums on a half cent,
// which hledger shows to the even cent) and a month of cent amounts whose
// binary sums drift. The journal books the cash brought into the year
// first, so hledger's balance sheet shows it and the closing cash.
TEST_F(LedgerTools, YearsFiguresAreHledgersAndItsJournalTheOpeningCash) {
  std::vector<ToolMonth> months = toolMonths();
  months.erase(months.end() - 1);
  months.insert(months.begin(),
                {"JÄNNER",
                 1,
                 {fixture::record({"1", "1", "Ware", "A", 250, "1", 22.73}),
                  fixture::record({"2", "2", "Losung", "E", 480, "2", 80})}});
  months.push_back({"DEZEMBER", 12, fixture::cycleBookings(8, false)});
  for (const ToolMonth& m : months) {
    diskette.setFile(m.name, fixture::monthFile(m.bookings));
  }
  settings.openingCash = 1500;

  out.str("");
  ASSERT_EQ(0, run(app::reportYear, {"--year", "2024", "--format", "csv"}))
      << err.str();
  auto rows = semicolonRows(out.str());
  out.str("");
  ASSERT_EQ(0, run(app::reportYear, {"--year", "2024", "--format", "ledger"}))
      << err.str();
  directory.put("2024.journal", out.str());
  std::string file = shellQuoted((directory.path() / "2024.journal").string());
  support::ToolRun strict = runTool("hledger -f " + file + " check --strict");
  EXPECT_EQ(0, strict.status) << strict.output;

  struct Column {
    const char* title;
    const char* query;
    bool negate;
    long long MonthSums::*sum;
  };
  const Column columns[] = {
      {"Einnahmen", "Einnahmen Umsatzsteuer", true, &MonthSums::receipts},
      {"Ausgaben", "Ausgaben Vorsteuer", false, &MonthSums::expenses},
      {"Umsatz netto", "Einnahmen", true, nullptr},
      {"Vorsteuer", "Vorsteuer", false, &MonthSums::inputVat},
  };
  ASSERT_EQ("Monat", rows[0][0]);
  std::array<MonthSums, 12> sums{};
  int halfCents = 0;
  for (const ToolMonth& m : months) sums[m.month - 1] = sumsOf(m.bookings);
  for (const Column& c : columns) {
    SCOPED_TRACE(c.title);
    std::size_t column =
        std::find(rows[0].begin(), rows[0].end(), c.title) - rows[0].begin();
    ASSERT_LT(column, rows[0].size());
    std::vector<long long> hledger = hledgerMonths(file, c.query, c.negate);
    for (int month = 1; month <= 12 && hledger.size() == 12; ++month) {
      SCOPED_TRACE(rows[month][0]);
      const MonthSums& m = sums[month - 1];
      long long exact = c.sum ? m.*c.sum : m.receipts - m.outputVat;
      EXPECT_EQ(roundedMilli(exact, false), centsOf(rows[month][column]));
      EXPECT_EQ(roundedMilli(exact, true), hledger[month - 1]);
      halfCents += roundedMilli(exact, false) != roundedMilli(exact, true);
    }
  }
  EXPECT_GT(halfCents, 0) << "no sum of the year lies on a half cent";
  // The cash from the opening cash on, month by month.
  std::vector<long long> cash = hledgerMonths(file, "-H Kasse", false);
  long long running = milli(1500);
  std::size_t cashColumn = rows[0].size() - 1;
  for (int month = 1; month <= 12 && cash.size() == 12; ++month) {
    SCOPED_TRACE(rows[month][0]);
    running += sums[month - 1].cashChange;
    EXPECT_EQ(roundedMilli(running, false), centsOf(rows[month][cashColumn]));
    EXPECT_EQ(roundedMilli(running, true), cash[month - 1]);
  }

  // hledger's balance sheet: the cash brought into the year, and at the
  // end of the year the cash of the statement's last line.
  std::string opening =
      runTool("hledger -f " + file + " bs desc:Jahresanfang -O csv").output;
  EXPECT_EQ("1500.00", csvRow(opening, "Kasse")) << opening;
  std::string closing = runTool("hledger -f " + file + " bs -O csv").output;
  ASSERT_EQ("Kassastand am Jahresende", rows.back()[0]);
  EXPECT_EQ(roundedMilli(running, true), centsOf(csvRow(closing, "Kasse")));
  EXPECT_EQ(roundedMilli(running, false), centsOf(rows.back()[1]));
}

}  // namespace
