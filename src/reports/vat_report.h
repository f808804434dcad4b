// A month's VAT by key, for the VAT return: per key the gross amounts and
// the VAT of the receipts and of the expenditures, and the balance of
// output VAT less input VAT. The sums are kept as the printed journal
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
#include "reports/month_export.h"
#include "reports/report_table.h"

namespace reports {

/// The labels of the lines of the keys "0" to "3".
inline constexpr std::array<std::string_view, 4> kVatRateLabels = {
    "0 %", "10 %", "20 %", "32 %"};

struct VatLine {
  /// "0 %", "10 %", "20 %", "32 %", "händisch" (blank key: VAT typed by
  /// hand), "Übertrag" (the carry-over of a continued month), a key the
  /// program never writes as "Schlüssel X", or "Summe".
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
  /// The four keys and the hand-typed line always; the carry-over and
  /// unknown keys only when the month has them.
  std::vector<VatLine> lines;
  VatLine total;
};

VatReport vatReport(const MonthBookings& month);

/// vatReport one booking at a time: the empty report, then each booking of
/// the month in record order.
VatReport emptyVatReport();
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
