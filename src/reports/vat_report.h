// A month's VAT by rate, for the VAT return: per rate of the VAT keys in
// that month (books/vat_rates.h) the gross amounts and the VAT of the
// receipts and of the expenditures, and the balance of output VAT less
// input VAT. The sums are kept as the printed journal
// keeps its totals (unrounded doubles, added in record order), so the
// total line shows exactly the journal's column totals. Each line keeps
// the same sums exactly as well (books::ExactSum), for the year's figures
// and the workbook's cells, which show whole cents of the exact sums.
// Pure: no I/O, nothing thrown; the texts are UTF-8.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "books/exact_decimal.h"
#include "books/vat_rates.h"
#include "reports/month_export.h"
#include "reports/report_table.h"

namespace reports {

/// The label of the line of a rate in tenths of a per cent: "19 %",
/// "5,5 %"; key 0 is "0 %".
std::string rateLabel(int tenths);

struct VatLine {
  /// A rate as rateLabel gives it ("0 %", "10 %", "19 %"), "händisch"
  /// (blank key: VAT typed by hand), "Übertrag" (the carry-over of a
  /// continued month), a key the program never writes as "Schlüssel X",
  /// or "Summe".
  std::string label;
  double receiptsGross = 0;
  double receiptsVat = 0;
  double expensesGross = 0;
  double expensesVat = 0;
  /// The four sums above, exactly.
  books::ExactSum exactReceiptsGross = {};
  books::ExactSum exactReceiptsVat = {};
  books::ExactSum exactExpensesGross = {};
  books::ExactSum exactExpensesVat = {};
  /// Output VAT less input VAT.
  double balance() const { return receiptsVat - expensesVat; }
};

/// Which of a line's sums a table shows.
enum class VatFigures {
  /// As the printed journal keeps them (the `vat` command).
  kAsJournal,
  /// The exact sums rounded to whole cents (the year, the workbook).
  kExactCents,
};

struct VatReport {
  /// The rates' lines and the hand-typed line always; the carry-over and
  /// unknown keys only when the month has them.
  std::vector<VatLine> lines;
  VatLine total;
  /// The rates bookings are added at, and the line of `lines` that each
  /// key "0" to "3" adds to.
  books::KeyRates rates = books::kDeliveredRates;
  std::array<std::size_t, 4> keyLines = {0, 1, 2, 3};
};

/// Per line of the month's rates (month.rates), as emptyVatReport lays
/// them out.
VatReport vatReport(const MonthBookings& month);

/// vatReport one booking at a time: the empty report, then each booking of
/// the month in record order. The empty report of a month at `rates` has a
/// line for each rate, key 0's "0 %" among them, once and in ascending
/// order (keys of the same rate share it), then the hand-typed line; the
/// delivered rates give "0 %", "10 %", "20 %", "32 %".
VatReport emptyVatReport(const books::KeyRates& rates = books::kDeliveredRates);
/// The same with a line for each rate of any of `periods` (the rates of
/// a year's months), for a sum of months; the keys add at the first one's
/// rates. Requires: !periods.empty().
VatReport emptyVatReport(const std::vector<books::KeyRates>& periods);
void addToVatReport(VatReport& report, long record,
                    const books::JournalRecord& booking);
/// Adds the sums of `other` line by line (by label) and to the total: the
/// year's VAT as the sum of its months'.
void addVatReport(VatReport& report, const VatReport& other);

/// The report as a table named "Umsatzsteuer": a row per line, the total
/// last.
ReportTable vatReportTable(const VatReport& report,
                           VatFigures figures = VatFigures::kAsJournal);

/// Under the title, a table aligned in columns with the amounts in the
/// printed form (base::formatAmount), one row per line and the total below a
/// rule. Lines end in LF.
std::string vatTable(const VatReport& report, std::string_view title);

/// A header row and one row per line and the total: ";"-separated, the
/// amounts rounded to cents as the table shows them, with a decimal comma
/// and no group dots. Rows end in CR LF.
std::string vatCsv(const VatReport& report);

}  // namespace reports
