// The xlsx export read back by gnumeric's ssconvert (and LibreOffice where
// it is installed): every cell with its value and its type, the shown
// forms of dates and amounts, the frozen header, the totals row, and the
// VAT sheet with the figures of `kassabuch vat`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/report_commands.h"
#include "app/year_end_commands.h"
#include "books/booking_dates.h"
#include "books/booking_kinds.h"
#include "books/exact_decimal.h"
#include "books/journal_totals.h"
#include "reports/export_text.h"
#include "reports/vat_report.h"
#include "support/month_file.h"
#include "support/report_rig.h"
#include "support/temp_directory.h"
#include "support/tool_run.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The rows of a csv as ssconvert writes it: "," between fields, quotes
// around a field that needs them, LF at the ends of rows.
Rows parseCsv(const std::string& text) {
  Rows rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    std::string& field = rows.back().back();
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\n') {
      rows.emplace_back(1);
    } else if (c != '\r') {
      field += c;
    }
  }
  if (rows.back() == std::vector<std::string>(1)) rows.pop_back();
  return rows;
}

// What ssconvert finds in the workbook: per sheet the raw values and the
// values as shown, and each cell's type (gnumeric's value types: 40 a
// number, 60 a string).
struct ReadBack {
  std::map<std::string, Rows> raw;
  std::map<std::string, Rows> shown;
  std::vector<std::map<std::pair<int, int>, int>> types;
  int frozenHeaders = 0;
};

ReadBack readBack(const support::TempDirectory& dir, const std::string& file,
                  const std::vector<std::string>& sheets = {"Buchungen",
                                                            "Umsatzsteuer"}) {
  ReadBack back;
  std::string in = support::shellQuoted((dir.path() / file).string());
  auto out = [&dir](const std::string& name) {
    return support::shellQuoted((dir.path() / name).string());
  };
  support::ToolRun raw = support::runTool(
      "ssconvert -S -T Gnumeric_stf:stf_csv " + in + " " + out("raw-%s.csv"));
  EXPECT_EQ(0, raw.status) << raw.output;
  support::ToolRun shown = support::runTool(
      "ssconvert -S -O format=preserve -T Gnumeric_stf:stf_assistant " + in +
      " " + out("shown-%s.csv"));
  EXPECT_EQ(0, shown.status) << shown.output;
  support::ToolRun xml = support::runTool("ssconvert -T Gnumeric_XmlIO:sax:0 " +
                                          in + " " + out("book.xml"));
  EXPECT_EQ(0, xml.status) << xml.output;
  for (const std::string& sheet : sheets) {
    back.raw[sheet] = parseCsv(dir.get("raw-" + sheet + ".csv"));
    back.shown[sheet] = parseCsv(dir.get("shown-" + sheet + ".csv"));
  }
  std::string book = dir.get("book.xml");
  static const std::regex sheetStart("<gnm:Sheet ");
  static const std::regex cell(
      "<gnm:Cell Row=\"(\\d+)\" Col=\"(\\d+)\" ValueType=\"(\\d+)\"");
  for (auto s = std::sregex_iterator(book.begin(), book.end(), sheetStart);
       s != std::sregex_iterator(); ++s) {
    back.types.emplace_back();
  }
  std::size_t sheetAt = 0;
  int sheet = -1;
  for (auto c = std::sregex_iterator(book.begin(), book.end(), cell);
       c != std::sregex_iterator(); ++c) {
    std::size_t at = static_cast<std::size_t>(c->position());
    while (true) {
      std::size_t next = book.find("<gnm:Sheet ", sheetAt);
      if (next == std::string::npos || next > at) break;
      ++sheet;
      sheetAt = next + 1;
    }
    back.types.at(sheet)[{std::stoi((*c)[1]), std::stoi((*c)[2])}] =
        std::stoi((*c)[3]);
  }
  for (std::size_t at = 0;
       (at = book.find("<gnm:FreezePanes FrozenTopLeft=\"A1\" "
                       "UnfrozenTopLeft=\"A2\"",
                       at)) != std::string::npos;
       ++at) {
    ++back.frozenHeaders;
  }
  return back;
}

constexpr int kNumber = 40;
constexpr int kString = 60;

// The cells one booking should have: the raw value ssconvert gives back
// ("" for an empty cell) and the type, column by column.
struct Expected {
  std::string raw;
  int type;  // 0: empty
  bool amount = false;
};

std::vector<Expected> expectedRow(const books::JournalRecord& b, long record,
                                  books::BookingDates& dates,
                                  const books::CostCentreTable& centres) {
  auto text = [](const std::string& cp437) {
    std::string t = reports::fieldText(cp437);
    return Expected{t, t.empty() ? 0 : kString};
  };
  auto amount = [](double value) {
    return Expected{books::exactAmount(value), kNumber, true};
  };
  Expected none{"", 0};
  bool receipt = books::isReceipt(b);
  std::string iso = dates.isoDate(b.date);
  std::replace(iso.begin(), iso.end(), '-', '/');
  std::optional<int> centre = books::costCentreOf(b);
  std::string shortName = centre ? reports::shortNameOf(centres, *centre) : "";
  return {
      {std::to_string(record), kNumber},
      {iso, kNumber},
      text(b.date),
      text(b.receiptNo),
      text(b.text),
      text(b.kind),
      receipt ? amount(b.amount) : none,
      receipt ? none : amount(b.amount),
      text(b.vatKey),
      receipt ? amount(b.vatAmount) : none,
      receipt ? none : amount(b.vatAmount),
      {books::exactNet(b.amount, b.vatAmount), kNumber, true},
      text(b.assignment),
      centre ? Expected{std::to_string(*centre), kString} : none,
      shortName.empty() ? none : Expected{shortName, kString},
  };
}

double number(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

// A number a spreadsheet reads as a whole number of cents: the double
// nearest one, not a binary sum beside it (79535.52000000002).
bool wholeCents(double value) { return std::round(value * 100) / 100 == value; }

// An amount as shown: two decimals, the minus as gnumeric writes it.
const std::regex kShownAmount("(−)?[0-9]{1,3}(,[0-9]{3})*\\.[0-9]{2}");

class XlsxWorkbook : public support::ReportRig {
 protected:
  void SetUp() override {
    putMarchAndTwoCentres();
    ASSERT_TRUE(support::haveTool("ssconvert"))
        << "ssconvert (gnumeric) is missing: run scripts/setup test";
  }

  std::string exportMonth(int month, const std::string& file) {
    std::string path = (directory.path() / file).string();
    EXPECT_EQ(
        0, run(app::exportMonth, {"--month", std::to_string(month), "--format",
                                  "xlsx", "--year", "2024", "--output", path}))
        << err.str();
    return file;
  }

  support::TempDirectory directory{"kassabuch-xlsx"};
};

TEST_F(XlsxWorkbook, EveryCellReadsBackWithItsValueAndType) {
  struct MonthCase {
    const char* name;
    int month;
    std::vector<books::JournalRecord> bookings;
  };
  const MonthCase months[] = {{"MÄRZ", 3, fixture::marchBookings()},
                              {"APRIL", 4, fixture::aprilBookings()}};
  books::CostCentreTable centres = fixture::twoCentres();
  for (const MonthCase& m : months) {
    SCOPED_TRACE(m.name);
    diskette.setFile(m.name, fixture::monthFile(m.bookings));
    ReadBack back = readBack(directory, exportMonth(m.month, "book.xlsx"));
    const Rows& raw = back.raw["Buchungen"];
    const Rows& shown = back.shown["Buchungen"];
    ASSERT_EQ(m.bookings.size() + 2, raw.size());
    ASSERT_EQ(raw.size(), shown.size());
    ASSERT_EQ(2u, back.types.size());
    EXPECT_EQ(2, back.frozenHeaders);
    EXPECT_EQ("Satz", raw[0][0]);
    EXPECT_EQ("Datum wie getippt", raw[0][2]);

    books::BookingDates dates(m.month, 2024);
    // The exact sums of the four amount columns.
    books::ExactSum receipts, expenses, outputVat, inputVat;
    for (std::size_t i = 0; i < m.bookings.size(); ++i) {
      long record = static_cast<long>(i) + 2;
      const books::JournalRecord& b = m.bookings[i];
      bool receipt = books::isReceipt(b);
      (receipt ? receipts : expenses) += books::ExactAmount(b.amount);
      (receipt ? outputVat : inputVat) += books::ExactAmount(b.vatAmount);
      std::vector<Expected> expected = expectedRow(b, record, dates, centres);
      ASSERT_EQ(expected.size(), raw[i + 1].size());
      for (std::size_t c = 0; c < expected.size(); ++c) {
        SCOPED_TRACE("record " + std::to_string(record) + " column " +
                     raw[0][c]);
        int row = static_cast<int>(i) + 1;
        auto type = back.types[0].find({row, static_cast<int>(c)});
        EXPECT_EQ(expected[c].type,
                  type == back.types[0].end() ? 0 : type->second);
        if (expected[c].amount) {
          EXPECT_DOUBLE_EQ(number(expected[c].raw), number(raw[i + 1][c]));
          EXPECT_TRUE(std::regex_match(shown[i + 1][c], kShownAmount))
              << shown[i + 1][c];
        } else {
          EXPECT_EQ(expected[c].raw, raw[i + 1][c]);
        }
      }
      books::CalendarDate day = dates.dateOf(b.date);
      char date[16];
      std::snprintf(date, sizeof date, "%02d.%02d.%04d", day.day, day.month,
                    day.year);
      EXPECT_EQ(date, shown[i + 1][1]);
    }
    // The totals row under the bookings: the exact sums of the printed
    // journal's columns to the cent (these months hold amounts of three
    // decimals, whose sums lie off the cent).
    const std::vector<std::string>& sums = raw.back();
    EXPECT_EQ("Summe", sums[4]);
    const std::pair<std::size_t, const books::ExactSum*> columns[] = {
        {6, &receipts}, {7, &expenses}, {9, &outputVat}, {10, &inputVat}};
    for (const auto& [column, sum] : columns) {
      SCOPED_TRACE("totals of " + raw[0][column]);
      EXPECT_DOUBLE_EQ(sum->cents(), number(sums[column]));
      EXPECT_TRUE(wholeCents(number(sums[column]))) << sums[column];
    }
    EXPECT_TRUE(std::regex_match(shown.back()[6], kShownAmount));

    // The VAT sheet holds the figures of `kassabuch vat` to the cent, its
    // total last.
    reports::VatReport report = reports::vatReport({m.month, 2024, m.bookings});
    std::vector<reports::VatLine> lines = report.lines;
    lines.push_back(report.total);
    const Rows& vatBack = back.raw["Umsatzsteuer"];
    const Rows& vatShown = back.shown["Umsatzsteuer"];
    ASSERT_EQ(lines.size() + 1, vatBack.size());
    EXPECT_EQ("USt - VSt", vatBack[0][5]);
    for (std::size_t r = 0; r < lines.size(); ++r) {
      const reports::VatLine& line = lines[r];
      SCOPED_TRACE(line.label);
      const std::vector<std::string>& cells = vatBack[r + 1];
      ASSERT_EQ(6u, cells.size());
      EXPECT_EQ(line.label, cells[0]);
      const double figures[] = {
          line.exactReceiptsGross.cents(), line.exactReceiptsVat.cents(),
          line.exactExpensesGross.cents(), line.exactExpensesVat.cents(),
          (line.exactReceiptsVat - line.exactExpensesVat).cents()};
      for (std::size_t c = 1; c < 6; ++c) {
        EXPECT_DOUBLE_EQ(figures[c - 1], number(cells[c]));
        EXPECT_TRUE(wholeCents(number(cells[c]))) << cells[c];
        EXPECT_TRUE(std::regex_match(vatShown[r + 1][c], kShownAmount));
        EXPECT_EQ(kNumber, back.types[1].at(
                               {static_cast<int>(r) + 1, static_cast<int>(c)}));
      }
      EXPECT_EQ(kString, back.types[1].at({static_cast<int>(r) + 1, 0}));
    }
  }
}

// Where LibreOffice is installed, it reads the workbook too.
TEST_F(XlsxWorkbook, LibreOfficeReadsTheBookings) {
  std::string office = support::haveTool("soffice")       ? "soffice"
                       : support::haveTool("libreoffice") ? "libreoffice"
                                                          : "";
  if (office.empty()) GTEST_SKIP() << "LibreOffice is not installed";
  exportMonth(3, "book.xlsx");
  support::ToolRun converted = support::runTool(
      office + " --headless --convert-to csv --outdir " +
      support::shellQuoted(directory.string()) + " " +
      support::shellQuoted((directory.path() / "book.xlsx").string()));
  ASSERT_EQ(0, converted.status) << converted.output;
  Rows rows = parseCsv(directory.get("book.csv"));
  ASSERT_EQ(fixture::marchBookings().size() + 2, rows.size());
  EXPECT_EQ("12", rows[2][3]);
  EXPECT_EQ("Kassa; \"Bar\"", rows[2][4]);
  EXPECT_EQ("Summe", rows.back()[4]);
}

// A month of cent amounts whose receipts are spent again, smallest
// first: its sums added as doubles lie beside their cents, and its
// balances beside 0.
std::vector<books::JournalRecord> driftingMonth() {
  std::vector<double> amounts;
  for (int n = 0; n < 200; ++n) {
    amounts.push_back(3.33 + (n % 7) * 0.01 + (n % 3) * 1000.1);
  }
  std::vector<books::JournalRecord> bookings;
  auto book = [&bookings](double amount, bool receipt) {
    bookings.push_back(fixture::record(
        {"10", "7", "Kaffee", receipt ? "E" : "A", amount, "2",
         books::computeVat(amount, "2"), receipt ? "  " : "1 "}));
  };
  for (double amount : amounts) book(amount, true);
  std::sort(amounts.begin(), amounts.end());
  for (double amount : amounts) book(amount, false);
  return bookings;
}

// Every amount of these rows of a read-back sheet (by the raw values and
// gnumeric's types) is a whole number of cents.
void expectWholeCents(const Rows& raw,
                      const std::map<std::pair<int, int>, int>& types) {
  for (const auto& [place, type] : types) {
    if (type != kNumber || place.first == 0) continue;
    const std::string& cell = raw.at(place.first).at(place.second);
    EXPECT_TRUE(wholeCents(number(cell)))
        << "row " << place.first << " column " << place.second << ": " << cell;
  }
}

// The totals and the VAT of a month of cent amounts held binary sums
// (79535.52000000002, 2.27e-13 where the balance is 0), on which a
// spreadsheet's "=X=0" fails; they are whole cents now, and 0 is 0.
TEST_F(XlsxWorkbook, SumsOfCentAmountsAreWholeCents) {
  std::vector<books::JournalRecord> bookings = driftingMonth();
  long long receiptCents = 0;
  double receipts = 0, outputVat = 0, inputVat = 0;
  for (const books::JournalRecord& b : bookings) {
    if (books::isReceipt(b)) {
      receipts += b.amount;
      receiptCents += std::llround(b.amount * 100);
      outputVat += b.vatAmount;
    } else {
      inputVat += b.vatAmount;
    }
  }
  ASSERT_NE(static_cast<double>(receiptCents) / 100, receipts)
      << "the doubles do not drift here";
  ASSERT_NE(outputVat, inputVat) << "the doubles do not drift here";

  diskette.setFile("MAI", fixture::monthFile(bookings));
  ReadBack back = readBack(directory, exportMonth(5, "drift.xlsx"));
  const Rows& sheet = back.raw["Buchungen"];
  expectWholeCents(sheet, back.types[0]);
  EXPECT_EQ(static_cast<double>(receiptCents) / 100, number(sheet.back()[6]));
  // A spreadsheet that sums the column again rounds that sum to the cent.
  std::string book = directory.get("book.xml");
  std::transform(book.begin(), book.end(), book.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  EXPECT_NE(std::string::npos, book.find("=round(sum(g2:g401),2)"));

  const Rows& vat = back.raw["Umsatzsteuer"];
  expectWholeCents(vat, back.types[1]);
  EXPECT_EQ("Summe", vat.back()[0]);
  EXPECT_EQ("0", vat.back()[5]);
}

// The year's workbook, each view a sheet, holds whole cents too, and its
// balances of 0 are 0.
TEST_F(XlsxWorkbook, YearSheetsHoldWholeCents) {
  diskette.setFile("MAI", fixture::monthFile(driftingMonth()));
  diskette.setFile("JUNI", fixture::monthFile(fixture::marchBookings()));
  ASSERT_EQ(0, run(app::reportYear,
                   {"--year", "2024", "--format", "xlsx", "--opening", "0.1"}))
      << err.str();
  directory.put("year.xlsx", out.str());
  ReadBack back = readBack(directory, "year.xlsx",
                           {"Monate", "Kostenstellen", "Umsatzsteuer", "Jahr"});
  ASSERT_EQ(4u, back.types.size());
  const char* names[] = {"Monate", "Kostenstellen", "Umsatzsteuer", "Jahr"};
  for (std::size_t s = 0; s < 4; ++s) {
    SCOPED_TRACE(names[s]);
    expectWholeCents(back.raw[names[s]], back.types[s]);
  }
  // The cash starts at the opening cash; May spends what it takes.
  const Rows& months = back.raw["Monate"];
  EXPECT_EQ("0.1", months[1].back());
  EXPECT_EQ("MAI", months[5][0]);
  EXPECT_EQ(months[4].back(), months[5].back());
  EXPECT_EQ("0", months[5][7]);  // USt übrige
}

}  // namespace
