/*
 * Builds workbook sheets as typed cells, without writing any file. bookingsSheet makes one row per
 * booking and sums four columns exactly on the way; sheetOf converts a finished report table, and
 * vatSheet feeds it the VAT report. The two kinds differ in their totals: those of the bookings
 * are marked as sums of their columns, those of a report table are plain figures.
 */
#include "reports/workbook.h"

#include <algorithm>
#include <cstdlib>

#include "books/booking_kinds.h"
#include "books/exact_decimal.h"
#include "reports/export_text.h"

namespace reports {
namespace {

// The columns of the bookings sheet, by place.
enum BookingColumn : std::size_t {
  // The order must match sheet.columns in bookingsSheet, since rows are filled by these indexes
  // and titles by position.
  kRecord,
  kDate,
  kTypedDate,
  kReceiptNo,
  kText,
  kKind,
  kReceiptsGross,
  kExpensesGross,
  kVatKey,
  kOutputVat,
  kInputVat,
  kNet,
  kAssignment,
  kCentre,
  kShortName,
  // Not a column but their number, 15, which sizes the rows and the totals.
  kBookingColumns
};

Cell textCell(const std::string& cp437) {
  std::string text = fieldText(cp437);
  return text.empty() ? Cell::empty() : Cell::textOf(std::move(text));
}

// The net as the nearest double to the exact difference of the two
// decimal forms, as the other exports write it.
double netOf(const books::JournalRecord& booking) {
  // Subtracting the doubles would leave binary residue: 1.1 - 1.0 gives 0.10000000000000009,
  // whereas the decimal forms give 0.1.
  std::string net = books::ExactAmount(booking.amount)
                        .minus(books::ExactAmount(booking.vatAmount));
  return std::strtod(net.c_str(), nullptr);
}

}  // namespace

Sheet bookingsSheet(const MonthBookings& month,
                    const books::CostCentreTable& centres, std::string name) {
  Sheet sheet;
  sheet.name = std::move(name);
  sheet.columns = {
      {"Satz", 6},          {"Datum", 11},       {"Datum wie getippt", 10},
      {"Beleg", 8},         {"Text", 18},        {"Art", 4},
      {"Einnahmen", 13},    {"Ausgaben", 13},    {"USt-Schlüssel", 7},
      {"Umsatzsteuer", 12}, {"Vorsteuer", 12},   {"Netto", 13},
      {"Zuordnung", 9},     {"Kostenstelle", 7}, {"Kurzname", 12},
  };
  books::BookingDates dates(month.month, month.year);
  books::ExactSum receiptsGross, expensesGross, outputVat, inputVat;
  sheet.rows.reserve(month.bookings.size());
  long record = month.firstRecord;
  for (const books::JournalRecord& b : month.bookings) {
    // All cells start empty, so the gross and VAT columns of the other side stay empty rather than
    // showing zero.
    std::vector<Cell> row(kBookingColumns);
    bool receipt = books::isReceipt(b);
    std::optional<int> centre = books::costCentreOf(b);
    row[kRecord] = Cell::integer(static_cast<double>(record));
    row[kDate] = Cell::dateOf(dates.dateOf(b.date));
    row[kTypedDate] = textCell(b.date);
    row[kReceiptNo] = textCell(b.receiptNo);
    row[kText] = textCell(b.text);
    row[kKind] = textCell(b.kind);
    row[receipt ? kReceiptsGross : kExpensesGross] = Cell::amount(b.amount);
    row[kVatKey] = textCell(b.vatKey);
    row[receipt ? kOutputVat : kInputVat] = Cell::amount(b.vatAmount);
    row[kNet] = Cell::amount(netOf(b));
    row[kAssignment] = textCell(b.assignment);
    // The number is written as text, as it is a name and not a quantity; a centre without a short
    // name leaves that cell empty.
    if (centre) {
      row[kCentre] = Cell::textOf(std::to_string(*centre));
      std::string shortName = shortNameOf(centres, *centre);
      if (!shortName.empty()) row[kShortName] = Cell::textOf(shortName);
    }
    sheet.rows.push_back(std::move(row));
    // The receipt flag that chose the columns also chooses the sums, so each total matches the
    // cells above it.
    books::ExactAmount gross(b.amount);
    books::ExactAmount vat(b.vatAmount);
    (receipt ? receiptsGross : expensesGross) += gross;
    (receipt ? outputVat : inputVat) += vat;
    ++record;
  }
  // Sized like a row; columns without a total, the net among them, stay empty.
  sheet.totals.resize(kBookingColumns);
  sheet.totals[kText] = Cell::textOf("Summe");
  sheet.totals[kReceiptsGross] = Cell::amount(receiptsGross.cents());
  sheet.totals[kExpensesGross] = Cell::amount(expensesGross.cents());
  sheet.totals[kOutputVat] = Cell::amount(outputVat.cents());
  sheet.totals[kInputVat] = Cell::amount(inputVat.cents());
  sheet.totalsAreSums = true;
  return sheet;
}

Sheet sheetOf(const ReportTable& table) {
  Sheet sheet;
  sheet.name = table.name;
  for (const std::string& title : table.columns) {
    // Wide enough for the title and for an amount of millions.
    auto width = static_cast<double>(textWidth(title));
    // "Einnahmen brutto" has 16 characters and gets 18; "USt-Satz" would get 10 and is raised to
    // 14.
    sheet.columns.push_back({title, std::max(width + 2, 14.0)});
  }
  auto cellOf = [](const ReportCell& cell) {
    // Checked before the text, which is empty for an amount; a zero amount still becomes a number.
    if (cell.amount) return Cell::amount(*cell.amount);
    return cell.text.empty() ? Cell::empty() : Cell::textOf(cell.text);
  };
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    std::vector<Cell> row;
    row.reserve(table.rows[r].size());
    for (const ReportCell& cell : table.rows[r]) row.push_back(cellOf(cell));
    // Without a total row every row is data and the totals stay empty. totalsAreSums keeps its
    // default, false.
    if (table.totalRow && r + 1 == table.rows.size()) {
      sheet.totals = std::move(row);
    } else {
      sheet.rows.push_back(std::move(row));
    }
  }
  return sheet;
}

// Each figure is rounded by itself, so the lines need not add up to the total: two of 0.004 show
// 0.00 each, their total of 0.008 shows 0.01.
Sheet vatSheet(const VatReport& report) {
  return sheetOf(vatReportTable(report, VatFigures::kExactCents));
}

}  // namespace reports
