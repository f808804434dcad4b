// The year's statement over the twelve month files of a diskette: per
// month the receipts, expenditures, net turnover and VAT per rate (each
// month at its own rates), per cost centre the year's expenditures, the
// VAT per rate as the twelve VAT reports add up, the year's totals, and
// the cash from the cash brought into the year to the cash at its end. A
// month without a file counts as empty. Every figure is the exact sum of
// the stored amounts (books::ExactSum), shown rounded to the cent, as a
// reader of the exported amounts (hledger) adds them up; the printed
// journal sums doubles and may show a cent more or less where a sum lies
// on a half cent. The carry-over booking of a continued month is cash
// brought forward: it counts in the cash, not in the receipts or the
// turnover. Pure: no I/O, nothing thrown; texts are UTF-8.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "books/cost_centre_table.h"
#include "books/exact_decimal.h"
#include "books/month_journal.h"
#include "books/vat_rates.h"
#include "reports/report_table.h"
#include "reports/vat_report.h"

namespace reports {

struct MonthFigures {
  /// A month file was on the drive.
  bool present = false;
  long bookings = 0;
  /// The journal's four column totals, the carry-over included.
  books::ExactSum incomeGross;
  books::ExactSum incomeVat;
  books::ExactSum expenseGross;
  books::ExactSum expenseVat;
  /// The carry-over booking's amount and VAT.
  books::ExactSum broughtForward;
  books::ExactSum broughtForwardVat;
  VatReport vat = emptyVatReport();
  /// The cash at the month's end: the cash brought into the year and the
  /// year's receipts less expenditures up to here, the carry-over
  /// included.
  books::ExactSum cash;

  /// The receipts without the carry-over.
  books::ExactSum receipts() const { return incomeGross - broughtForward; }
  books::ExactSum outputVat() const { return incomeVat - broughtForwardVat; }
  /// The receipts without their VAT and without the carry-over.
  books::ExactSum netTurnover() const { return receipts() - outputVat(); }
};

struct CentreFigures {
  books::ExactSum gross;
  books::ExactSum vat;
};

struct YearReport {
  int year = 2000;
  /// The cash brought into the year from the year before.
  books::ExactSum openingCash;
  /// January to December.
  std::array<MonthFigures, 12> months;
  /// By cost-centre number; 0 holds the expenditures without one.
  std::map<int, CentreFigures> centres;
  /// The cost centres set up on the drive, with their names.
  books::CostCentreTable centreTable;
  /// The twelve months' VAT reports added up, a line for each rate of the
  /// year.
  VatReport vat = emptyVatReport();

  /// The sum of the months' figures, the cash that of December.
  MonthFigures total() const;
};

/// Collects the year month by month and booking by booking.
class YearReportBuilder {
 public:
  /// `openingCash` is the cash brought into the year; each month's VAT
  /// is at the rates `rates` give it in `year`.
  YearReportBuilder(int year, const books::CostCentreTable& centres,
                    double openingCash = 0, const books::VatRates& rates = {});

  /// The month whose bookings follow; a month never begun has no file.
  /// Requires: months in ascending order, each once.
  void beginMonth(int month);
  void booking(long record, const books::JournalRecord& booking);
  YearReport finish();

 private:
  void endMonth();

  YearReport report_;
  MonthFigures* month_ = nullptr;
  /// By the numbers costCentreOf gives, 0 for none; into the report's map
  /// at the end, for a map is slow to add to a year's expenditures.
  std::array<CentreFigures, 100> centres_{};
  std::array<bool, 100> charged_{};
};

/// The views of the year, each a table with its total row: "Monate",
/// "Kostenstellen", "Umsatzsteuer" and "Jahr".
std::vector<ReportTable> yearTables(const YearReport& report);

/// Under a title, each view under its name, aligned for the terminal.
/// Lines end in LF.
std::string yearTable(const YearReport& report);
/// Each view as csv, an empty line between them. Rows end in CR LF.
std::string yearCsv(const YearReport& report);

}  // namespace reports
