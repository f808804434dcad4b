/*
 * Sorts bookings into lines by VAT rate and sums receipts and expenditures separately. An empty
 * report comes first, because it lays out the rate lines and the key-to-line index that
 * addToVatReport relies on; each booking then goes to one line and to the total. Reports of
 * several months can be merged by label before vatReportTable turns the result into rows for the
 * text, csv and sheet forms. Every sum is kept twice, as a double and exactly, and the caller
 * chooses which one a table shows.
 */
#include "reports/vat_report.h"

#include <algorithm>
#include <array>

#include "books/vat.h"

namespace reports {
namespace {

constexpr std::string_view kHandLabel = "händisch";
constexpr std::string_view kCarryOverLabel = "Übertrag";
constexpr std::string_view kOtherKeyLabel = "Schlüssel ";
constexpr std::string_view kTotalLabel = "Summe";

// In the order in which cells() fills a row.
constexpr std::array<std::string_view, 6> kColumnTitles = {
    "USt-Satz",        "Einnahmen brutto", "Umsatzsteuer",
    "Ausgaben brutto", "Vorsteuer",        "USt - VSt"};
constexpr std::string_view kVatName = "Umsatzsteuer";

// The booking's amounts in their decimal forms, found once for the line
// and the total.
struct ExactBooking {
  explicit ExactBooking(const books::JournalRecord& booking)
      : gross(booking.amount), vat(booking.vatAmount) {}
  books::ExactAmount gross;
  books::ExactAmount vat;
};

// Keeps the double and the exact sums in step; a booking counts on one side only, with both its
// gross and its VAT.
void add(VatLine& line, const books::JournalRecord& booking,
         const ExactBooking& exact) {
  if (books::isReceipt(booking)) {
    line.receiptsGross += booking.amount;
    line.receiptsVat += booking.vatAmount;
    line.exactReceiptsGross += exact.gross;
    line.exactReceiptsVat += exact.vat;
  } else {
    line.expensesGross += booking.amount;
    line.expensesVat += booking.vatAmount;
    line.exactExpensesGross += exact.gross;
    line.exactExpensesVat += exact.vat;
  }
}

// Key 0 has no entry in the rates, so keys 1 to 3 read entries 0 to 2.
int rateOfKey(const books::KeyRates& rates, std::size_t key) {
  return key == 0 ? 0 : rates[key - 1];
}

std::string labelOf(const VatReport& report, long record,
                    const books::JournalRecord& booking) {
  // Tested before the key, so a carry-over gets its own line whatever key it holds.
  if (books::isCarryOverBooking(record, booking)) {
    return std::string(kCarryOverLabel);
  }
  const std::string& key = booking.vatKey;
  if (books::isVatKey(key)) {
    return rateLabel(
        rateOfKey(report.rates, static_cast<std::size_t>(key[0] - '0')));
  }
  // The length 2 is given because the literal would otherwise end at its NUL. A key of blanks, of
  // NULs or of no characters at all counts as typed by hand.
  if (key.find_first_not_of(std::string_view(" \0", 2)) == std::string::npos) {
    return std::string(kHandLabel);
  }
  return std::string(kOtherKeyLabel) + fieldText(key);
}

// The exact balance is subtracted first and rounded once: 10.004 less 5.006 is 4.998 and shows as
// 5.00, while rounding both sides first would give 10.00 - 5.01 = 4.99.
std::vector<ReportCell> cells(const VatLine& line, VatFigures figures) {
  if (figures == VatFigures::kExactCents) {
    return {{line.label},
            ReportCell::of(line.exactReceiptsGross.cents()),
            ReportCell::of(line.exactReceiptsVat.cents()),
            ReportCell::of(line.exactExpensesGross.cents()),
            ReportCell::of(line.exactExpensesVat.cents()),
            ReportCell::of(
                (line.exactReceiptsVat - line.exactExpensesVat).cents())};
  }
  return {{line.label},
          ReportCell::of(line.receiptsGross),
          ReportCell::of(line.receiptsVat),
          ReportCell::of(line.expensesGross),
          ReportCell::of(line.expensesVat),
          ReportCell::of(line.balance())};
}

// Finds the line or appends one with zero sums. The reference points into report.lines, so use it
// before another line is added.
VatLine& lineOf(VatReport& report, std::string_view label) {
  auto line =
      std::find_if(report.lines.begin(), report.lines.end(),
                   [&label](const VatLine& l) { return l.label == label; });
  if (line != report.lines.end()) return *line;
  report.lines.push_back({std::string(label)});
  return report.lines.back();
}

}  // namespace

std::string rateLabel(int tenths) { return books::rateText(tenths) + " %"; }

VatReport emptyVatReport(const books::KeyRates& rates) {
  return emptyVatReport(std::vector<books::KeyRates>{rates});
}

VatReport emptyVatReport(const std::vector<books::KeyRates>& periods) {
  // Starts with key 0's rate, which the periods do not list.
  std::vector<int> shown = {0};
  for (const books::KeyRates& rates : periods) {
    shown.insert(shown.end(), rates.begin(), rates.end());
  }
  // unique drops only neighbouring duplicates, hence the sort.
  std::sort(shown.begin(), shown.end());
  shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
  VatReport report;
  for (int tenths : shown) report.lines.push_back({rateLabel(tenths)});
  report.lines.push_back({std::string(kHandLabel)});
  report.total.label = kTotalLabel;
  report.rates = periods.front();
  for (std::size_t key = 0; key < report.keyLines.size(); ++key) {
    report.keyLines[key] = static_cast<std::size_t>(
        std::find(shown.begin(), shown.end(), rateOfKey(report.rates, key)) -
        shown.begin());
  }
  return report;
}

void addToVatReport(VatReport& report, long record,
                    const books::JournalRecord& booking) {
  // The four keys keep the lines emptyVatReport gives them, so that a
  // booking with one of them, most of a year, needs no label.
  const std::string& key = booking.vatKey;
  ExactBooking exact(booking);
  // keyLines.size() marks a key that is none of the VAT keys and fails the first test below.
  std::size_t k = books::isVatKey(key) ? static_cast<std::size_t>(key[0] - '0')
                                       : report.keyLines.size();
  // The second test catches a report without laid-out lines, such as a default-made one; its
  // bookings find or create their line by label.
  if (k < report.keyLines.size() && report.keyLines[k] < report.lines.size() &&
      !books::isCarryOverBooking(record, booking)) {
    add(report.lines[report.keyLines[k]], booking, exact);
  } else {
    add(lineOf(report, labelOf(report, record, booking)), booking, exact);
  }
  add(report.total, booking, exact);
}

// Matches by label because a rate can stand at different places in two reports. Lines that report
// lacks are appended after its own.
void addVatReport(VatReport& report, const VatReport& other) {
  auto addLine = [](VatLine& to, const VatLine& from) {
    to.receiptsGross += from.receiptsGross;
    to.receiptsVat += from.receiptsVat;
    to.expensesGross += from.expensesGross;
    to.expensesVat += from.expensesVat;
    to.exactReceiptsGross += from.exactReceiptsGross;
    to.exactReceiptsVat += from.exactReceiptsVat;
    to.exactExpensesGross += from.exactExpensesGross;
    to.exactExpensesVat += from.exactExpensesVat;
  };
  for (const VatLine& line : other.lines) {
    addLine(lineOf(report, line.label), line);
  }
  addLine(report.total, other.total);
}

VatReport vatReport(const MonthBookings& month) {
  VatReport report = emptyVatReport(month.rates);
  long record = month.firstRecord;
  // The record number goes along because the carry-over test needs it.
  for (const books::JournalRecord& booking : month.bookings) {
    addToVatReport(report, record++, booking);
  }
  return report;
}

ReportTable vatReportTable(const VatReport& report, VatFigures figures) {
  ReportTable table;
  table.name = kVatName;
  table.columns.assign(kColumnTitles.begin(), kColumnTitles.end());
  for (const VatLine& line : report.lines) {
    table.rows.push_back(cells(line, figures));
  }
  // Must stay last: totalRow is true by default, and the renderers take the last row as the total.
  table.rows.push_back(cells(report.total, figures));
  return table;
}

std::string vatTable(const VatReport& report, std::string_view title) {
  return std::string(title) + "\n\n" + alignedTable(vatReportTable(report));
}

std::string vatCsv(const VatReport& report) {
  return csvTable(vatReportTable(report));
}

}  // namespace reports
