// Sheets of a spreadsheet workbook as data: each cell with its type, so a
// writer (app/xlsx_workbook.h) makes dates dates, amounts numbers and
// receipt numbers text, and a spreadsheet never reads "(1)" as −1. The
// month's two views are built here: its bookings, and its VAT per key with
// the figures of the VAT report. A year's workbook takes more sheets of the
// same kind. Pure: no I/O, nothing thrown.
#pragma once

#include <string>
#include <vector>

#include "books/booking_dates.h"
#include "books/cost_centre_table.h"
#include "reports/month_export.h"
#include "reports/report_table.h"
#include "reports/vat_report.h"

namespace reports {

struct Cell {
  enum class Kind {
    kEmpty,
    /// Written as a string, whatever it looks like.
    kText,
    /// A whole number (a record number).
    kInteger,
    /// Money: the value as stored, shown with two decimals.
    kAmount,
    kDate,
  };
  Kind kind = Kind::kEmpty;
  std::string text;
  double number = 0;
  books::CalendarDate date;

  static Cell empty() { return {}; }
  static Cell textOf(std::string text) {
    return {Kind::kText, std::move(text), 0, {}};
  }
  static Cell integer(double value) { return {Kind::kInteger, {}, value, {}}; }
  static Cell amount(double value) { return {Kind::kAmount, {}, value, {}}; }
  static Cell dateOf(const books::CalendarDate& date) {
    return {Kind::kDate, {}, 0, date};
  }
};

struct Column {
  std::string title;
  /// In characters, as spreadsheets measure a column.
  double width = 10;
};

/// A header row of column titles (kept in view when scrolling), the data
/// rows, and a totals row below them.
struct Sheet {
  /// At most 31 characters, none of []:*?/\ (the xlsx rules).
  std::string name;
  std::vector<Column> columns;
  std::vector<std::vector<Cell>> rows;
  /// Under the data rows, set apart; empty for none. Amounts here are
  /// whole cents.
  std::vector<Cell> totals;
  /// True when each amount of `totals` is the exact sum of its column's
  /// rows rounded to the cent (a half cent away from zero, as a
  /// spreadsheet's ROUND does), so a writer may write it as that formula
  /// with this value as its result; false when the totals are figures of
  /// their own.
  bool totalsAreSums = false;
};

/// One row per booking: record number, date booked on (a date), date as
/// typed, receipt number, text, kind, receipts' gross, expenditures'
/// gross, VAT key, output VAT (receipts), input VAT (expenditures), net,
/// assignment, cost-centre number and short name. The totals are the
/// exact sums of the printed journal's columns, rounded to the cent.
/// Dates that name no day take the month's last day, as in the other
/// exports.
Sheet bookingsSheet(const MonthBookings& month,
                    const books::CostCentreTable& centres,
                    std::string name = "Buchungen");

/// A report table as a sheet: texts as texts, amounts as amounts, its
/// total row (when it has one) as the totals, written as figures.
Sheet sheetOf(const ReportTable& table);

/// The VAT report's table (vatReportTable) as a sheet: the figures of
/// `kassabuch vat`, as whole cents of the exact sums.
Sheet vatSheet(const VatReport& report);

}  // namespace reports
