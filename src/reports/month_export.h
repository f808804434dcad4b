// A month's bookings handed out of the program for other tools. This
// header holds the month as the exports read it and the csv for
// spreadsheets; ledger_journal.h holds the journal for ledger and hledger,
// workbook.h the xlsx workbook's sheets. Every export is UTF-8; the
// bookings come in as read from the month file (code page 437 texts,
// blank-filled) and appear in record order. Amounts are written exactly as
// stored (books/exact_decimal.h), so 12.345 stays 12.345. Pure functions:
// no I/O, nothing thrown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "books/booking_dates.h"
#include "books/booking_kinds.h"
#include "books/cost_centre_table.h"
#include "books/month_journal.h"
#include "books/vat_rates.h"
#include "reports/export_text.h"

namespace reports {

/// The bookings of one month as the readers of the month file see them.
struct MonthBookings {
  /// 1 to 12.
  int month = 1;
  /// The year the exports' dates carry.
  int year = 2000;
  /// Records firstRecord, firstRecord + 1, ... in order.
  std::vector<books::JournalRecord> bookings;
  long firstRecord = books::kFirstBookingRecord;
  /// The rates of the VAT keys in this month.
  books::KeyRates rates = books::kDeliveredRates;
};

/// An export made whole, with the lines (UTF-8, without a line end) for
/// the caller to show on standard error: a date that names no day.
struct MonthExport {
  std::string text;
  std::vector<std::string> warnings;
};

/// The csv one booking at a time: one header row, then one row per
/// booking: record number, date as typed, the date booked on (ISO 8601,
/// resolved as BookingDates does), receipt number, text, kind, gross
/// amount, VAT key, VAT amount, net amount, assignment, cost-centre
/// number, its short name. Fields are separated by ";", amounts have a
/// decimal comma, and a field holding ";", '"', CR or LF is quoted (RFC
/// 4180). Rows end in CR LF.
class CsvExporter {
 public:
  CsvExporter(int month, int year, const books::CostCentreTable& centres);

  /// The warning of BookingDates for a booking with this date field.
  std::optional<std::string> dateWarning(std::string_view date, long record);
  static void appendHeader(std::string& out);
  void appendRow(std::string& out, const books::JournalRecord& booking,
                 long record);

 private:
  books::BookingDates dates_;
  const books::CostCentreTable& centres_;
};

/// The whole csv of one month.
MonthExport exportCsv(const MonthBookings& month,
                      const books::CostCentreTable& centres);

}  // namespace reports
