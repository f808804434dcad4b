// The xlsx export read back by gnumeric's ssconvert (and LibreOffice where
// it is installed): every cell with its value and its type, the shown
// forms of dates and amounts, the frozen header, the totals row, and the
// VAT sheet with the figures of `kassabuch vat`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/report_commands.h"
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

ReadBack readBack(const support::TempDirectory& dir, const std::string& file) {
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
  for (const char* sheet : {"Buchungen", "Umsatzsteuer"}) {
    back.raw[sheet] = parseCsv(dir.get(std::string("raw-") + sheet + ".csv"));
    back.shown[sheet] =
        parseCsv(dir.get(std::string("shown-") + sheet + ".csv"));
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
    books::JournalTotals totals;
    for (std::size_t i = 0; i < m.bookings.size(); ++i) {
      long record = static_cast<long>(i) + 2;
      const books::JournalRecord& b = m.bookings[i];
      totals.add(record, b);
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
    // The totals row under the bookings: the printed journal's sums.
    const std::vector<std::string>& sums = raw.back();
    EXPECT_EQ("Summe", sums[4]);
    EXPECT_NEAR(totals.incomeGross, number(sums[6]), 1e-9);
    EXPECT_NEAR(totals.expenseGross, number(sums[7]), 1e-9);
    EXPECT_NEAR(totals.incomeVat, number(sums[9]), 1e-9);
    EXPECT_NEAR(totals.expenseVat, number(sums[10]), 1e-9);
    EXPECT_TRUE(std::regex_match(shown.back()[6], kShownAmount));

    // The VAT sheet holds the figures of `kassabuch vat`, its total last.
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
      const double figures[] = {line.receiptsGross, line.receiptsVat,
                                line.expensesGross, line.expensesVat,
                                line.balance()};
      for (std::size_t c = 1; c < 6; ++c) {
        EXPECT_DOUBLE_EQ(figures[c - 1], number(cells[c]));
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

}  // namespace
