// The ledger export read by the real hledger and ledger: strict checks
// pass, and the cash balance and the revenue are the printed journal's
// SALDO and net turnover for the same month.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/report_commands.h"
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

}  // namespace
