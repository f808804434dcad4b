/*
 * Adds up a year's bookings in exact sums per month and per cost centre, then lays the result out
 * as four tables, printed as aligned text or as csv. The builder expects beginMonth, then that
 * month's bookings, and finish after the last month. Closing a month takes its column totals from
 * its VAT report; finish then derives the running cash and moves the report out, so a builder
 * serves one year. The table functions only read the report, and sums stay exact until a cell is
 * made, so a printed total can differ by a cent from the printed rows above it.
 */
#include "reports/year_report.h"

#include <algorithm>

#include "base/blanks.h"
#include "base/cp437.h"
#include "books/booking_kinds.h"
#include "reports/month_export.h"

namespace reports {
namespace {

constexpr std::string_view kTitle = "Jahresübersicht ";
constexpr std::string_view kMissing = " (keine Datei)";
constexpr std::string_view kTotalLabel = "Summe";
constexpr std::string_view kNoCentre = "ohne Kostenstelle";
constexpr std::string_view kNotSetUp = "nicht angelegt";
constexpr std::string_view kOpeningLabel = "Kassastand am Jahresanfang";

// Gives one entry per month in calendar order, months without a file included, since these have
// rates too.
std::vector<books::KeyRates> monthRates(const YearReport& report) {
  std::vector<books::KeyRates> rates;
  for (const MonthFigures& m : report.months) rates.push_back(m.vat.rates);
  return rates;
}

// The rates whose output VAT has a column of its own in the months' view:
// each rate of keys 1 to 3 in the year but 0, which gives no VAT.
std::vector<int> columnRates(const YearReport& report) {
  std::vector<int> rates;
  for (const books::KeyRates& keys : monthRates(report)) {
    for (int tenths : keys) {
      if (tenths != 0) rates.push_back(tenths);
    }
  }
  // unique drops only neighbouring duplicates, hence the sort first. Months with 190 and 70 and
  // others with 160 and 50 give the columns 50, 70, 160, 190.
  std::sort(rates.begin(), rates.end());
  rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
  return rates;
}

// A figure as the tables show it: the exact sum's whole cents.
ReportCell cell(const books::ExactSum& figure) {
  return ReportCell::of(figure.cents());
}

// Leaves out present and cash, which total() sets itself: cash is a running balance, and adding
// twelve balances would count the same money repeatedly.
void addFigures(MonthFigures& to, const MonthFigures& from) {
  to.bookings += from.bookings;
  to.incomeGross += from.incomeGross;
  to.incomeVat += from.incomeVat;
  to.expenseGross += from.expenseGross;
  to.expenseVat += from.expenseVat;
  to.broughtForward += from.broughtForward;
  to.broughtForwardVat += from.broughtForwardVat;
  addVatReport(to.vat, from.vat);
}

// Searches by label, not position, because months at different rates have different lines. A month
// without a line at this rate gives an empty sum.
books::ExactSum outputVatAt(const MonthFigures& month, std::string_view label) {
  for (const VatLine& line : month.vat.lines) {
    if (line.label == label) return line.exactReceiptsVat;
  }
  return {};
}

// The rates must be the list that made the headings, or the cells would slip under the wrong
// columns.
std::vector<ReportCell> monthRow(std::string name, const MonthFigures& m,
                                 const std::vector<int>& rates) {
  std::vector<ReportCell> row = {{std::move(name)},
                                 cell(m.receipts()),
                                 cell(m.expenseGross),
                                 cell(m.netTurnover())};
  books::ExactSum rated;
  for (int tenths : rates) {
    books::ExactSum vat = outputVatAt(m, rateLabel(tenths));
    rated += vat;
    row.push_back(cell(vat));
  }
  // What the rate columns leave over of the month's output VAT: with 25.00 in all and 19.00 and
  // 5.00 in rate columns, 1.00 stands here.
  row.push_back(cell(m.outputVat() - rated));
  row.push_back(cell(m.expenseVat));
  row.push_back(cell(m.cash));
  return row;
}

ReportTable monthsTable(const YearReport& report) {
  ReportTable table{"Monate",
                    {"Monat", "Einnahmen", "Ausgaben", "Umsatz netto"}};
  // One list serves the headings, the twelve months and the total row. Two rates make nine
  // columns.
  std::vector<int> rates = columnRates(report);
  for (int tenths : rates) table.columns.push_back("USt " + rateLabel(tenths));
  table.columns.insert(table.columns.end(),
                       {"USt übrige", "Vorsteuer", "Kassastand"});
  for (int month = 1; month <= 12; ++month) {
    const MonthFigures& m = report.months[month - 1];
    std::string name = base::cp437ToUtf8(books::monthNameOf(month));
    // A month without a file keeps its row; its cash is that of the month before.
    if (!m.present) name += kMissing;
    table.rows.push_back(monthRow(std::move(name), m, rates));
  }
  table.rows.push_back(
      monthRow(std::string(kTotalLabel), report.total(), rates));
  return table;
}

std::string textOf(const std::string& cp437) {
  return base::trimBlanks(fieldText(cp437));
}

// The net is taken from the exact sums and rounded by itself: gross 10.004 and VAT 1.596 show as
// 10.00 and 1.60, but the net 8.408 as 8.41.
std::vector<ReportCell> centreRow(std::string number, std::string shortName,
                                  std::string name, const CentreFigures& c) {
  return {{std::move(number)}, {std::move(shortName)},
          {std::move(name)},   cell(c.gross),
          cell(c.vat),         cell(c.gross - c.vat)};
}

ReportTable centresTable(const YearReport& report) {
  ReportTable table{"Kostenstellen",
                    {"Nr", "Kurzname", "Bezeichnung", "Ausgaben brutto",
                     "Vorsteuer", "Ausgaben netto"}};
  const books::CostCentreTable& set = report.centreTable;
  // Works on a copy, as the centres without expenditures are added to it. try_emplace leaves the
  // figures of charged centres alone. With three centres set up and charges on 0, 2 and 7, the
  // rows are 1, 2, 3, 7, then those without a centre, then the total.
  std::map<int, CentreFigures> rows = report.centres;
  for (int c = 1; c <= set.centreCount; ++c) rows.try_emplace(c);
  CentreFigures total;
  for (const auto& [number, figures] : rows) {
    total.gross += figures.gross;
    total.vat += figures.vat;
    // Number 0 comes first in the map but is shown after the numbered centres; its amounts are
    // already in the total.
    if (number == 0) continue;
    std::string shortName, name = std::string(kNotSetUp);
    // A number above centreCount has no entry to look up, so it keeps the "nicht angelegt" text
    // and an empty short name.
    if (number <= set.centreCount) {
      const books::CostCentre& centre = set.centre(number);
      shortName = textOf(centre.shortName);
      name.clear();
      for (const std::string& line : centre.headingLine) {
        std::string text = textOf(line);
        // Skipping blank heading lines keeps stray spaces out of the joined name.
        if (text.empty()) continue;
        if (!name.empty()) name += ' ';
        name += text;
      }
    }
    table.rows.push_back(
        centreRow(std::to_string(number), shortName, name, figures));
  }
  if (auto none = rows.find(0); none != rows.end()) {
    table.rows.push_back(
        centreRow("", "", std::string(kNoCentre), none->second));
  }
  table.rows.push_back(centreRow(std::string(kTotalLabel), "", "", total));
  return table;
}

// The cash rows can be checked against the others: opening cash 100, brought forward 50, receipts
// 1000 and expenditures 900 give 250 at the year's end.
ReportTable totalsTable(const YearReport& report) {
  MonthFigures year = report.total();
  books::ExactSum outputVat = year.outputVat();
  return {"Jahr",
          {"Posten", "Betrag"},
          {{{"Einnahmen ohne Übertrag"}, cell(year.receipts())},
           {{"Umsatzsteuer"}, cell(outputVat)},
           {{"Umsatz netto"}, cell(year.netTurnover())},
           {{"Ausgaben"}, cell(year.expenseGross)},
           {{"Vorsteuer"}, cell(year.expenseVat)},
           {{"USt - VSt"}, cell(outputVat - year.expenseVat)},
           {{std::string(kOpeningLabel)}, cell(report.openingCash)},
           {{"Übertrag (Kassastand vom vollen Datenträger)"},
            cell(year.broughtForward)},
           {{"Kassastand am Jahresende"}, cell(year.cash)}}};
}

}  // namespace

MonthFigures YearReport::total() const {
  MonthFigures sum;
  // The sum starts with the rates of all twelve months, not just the delivered ones, before the
  // months' VAT reports are added to it.
  sum.vat = emptyVatReport(monthRates(*this));
  for (const MonthFigures& m : months) addFigures(sum, m);
  sum.present = std::any_of(months.begin(), months.end(),
                            [](const MonthFigures& m) { return m.present; });
  // December's balance holds even without a December file, since finish carries the cash through
  // every month.
  sum.cash = months.back().cash;
  return sum;
}

YearReportBuilder::YearReportBuilder(int year,
                                     const books::CostCentreTable& centres,
                                     double openingCash,
                                     const books::VatRates& rates) {
  report_.year = year;
  report_.openingCash = books::ExactSum(openingCash);
  report_.centreTable = centres;
  // Every report starts at the delivered rates; making them again for
  // those would cost a year of few bookings a twentieth of its time.
  bool delivered = true;
  for (int month = 1; month <= 12; ++month) {
    const books::KeyRates& keys = rates.ratesFor(year, month);
    if (keys == books::kDeliveredRates) continue;
    report_.months[month - 1].vat = emptyVatReport(keys);
    delivered = false;
  }
  // Must follow the loop, because monthRates reads the rates just set in the months. If they
  // change in July, the year's report is made for both sets.
  if (!delivered) report_.vat = emptyVatReport(monthRates(report_));
}

// Does nothing before the first month. Until it runs, the open month's four totals are still
// empty; running it twice for one month would add its VAT to the year twice.
void YearReportBuilder::endMonth() {
  if (month_ == nullptr) return;
  // The VAT report's total line holds the journal's four column totals,
  // so each amount is taken into an exact sum there only once.
  MonthFigures& m = *month_;
  m.incomeGross = m.vat.total.exactReceiptsGross;
  m.incomeVat = m.vat.total.exactReceiptsVat;
  m.expenseGross = m.vat.total.exactExpensesGross;
  m.expenseVat = m.vat.total.exactExpensesVat;
  addVatReport(report_.vat, m.vat);
}

// Closes the month before, so its bookings must all be in by now. The month must be 1 to 12, as it
// indexes the array directly.
void YearReportBuilder::beginMonth(int month) {
  endMonth();
  month_ = &report_.months[month - 1];
  month_->present = true;
}

// Needs a begun month. Other receipts need no branch here, as their amounts reach the month
// through the VAT report's total; the carry-over is tested first so that it never reaches a cost
// centre.
void YearReportBuilder::booking(long record,
                                const books::JournalRecord& booking) {
  MonthFigures& m = *month_;
  ++m.bookings;
  addToVatReport(m.vat, record, booking);
  if (books::isCarryOverBooking(record, booking)) {
    m.broughtForward += books::ExactAmount(booking.amount);
    m.broughtForwardVat += books::ExactAmount(booking.vatAmount);
  } else if (!books::isReceipt(booking)) {
    books::ExactAmount gross(booking.amount);
    books::ExactAmount vat(booking.vatAmount);
    auto number =
        static_cast<std::size_t>(books::costCentreOf(booking).value_or(0));
    // Marks use apart from the amounts: a number charged with 50.00 and -50.00 sums to zero but
    // still gets its entry in the report.
    charged_[number] = true;
    CentreFigures& centre = centres_[number];
    centre.gross += gross;
    centre.vat += vat;
  }
}

YearReport YearReportBuilder::finish() {
  endMonth();
  month_ = nullptr;
  for (std::size_t number = 0; number < centres_.size(); ++number) {
    if (charged_[number]) {
      report_.centres[static_cast<int>(number)] = centres_[number];
    }
  }
  // Comes after endMonth, which fills the last month's totals. From an opening 100, a January with
  // 500 in and 300 out ends at 300, and an empty February stays at 300.
  books::ExactSum cash = report_.openingCash;
  for (MonthFigures& m : report_.months) {
    cash += m.incomeGross - m.expenseGross;
    m.cash = cash;
  }
  return std::move(report_);
}

std::vector<ReportTable> yearTables(const YearReport& report) {
  // Asks for exact cents so that this view rounds like the other three. The order of the list
  // below is the order of output in both formats.
  ReportTable vat = vatReportTable(report.vat, VatFigures::kExactCents);
  return {monthsTable(report), centresTable(report), std::move(vat),
          totalsTable(report)};
}

std::string yearTable(const YearReport& report) {
  std::string out = std::string(kTitle) + std::to_string(report.year) + "\n";
  for (const ReportTable& table : yearTables(report)) {
    out += "\n" + table.name + "\n\n" + alignedTable(table);
  }
  return out;
}

std::string yearCsv(const YearReport& report) {
  std::string out;
  for (const ReportTable& table : yearTables(report)) {
    // Only between tables, so the csv does not begin with an empty line.
    if (!out.empty()) out += "\r\n";
    out += csvTable(table);
  }
  return out;
}

}  // namespace reports
