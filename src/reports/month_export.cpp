/*
 * Turns a month's bookings into one csv text and collects the warnings about their dates.
 * exportCsv writes the header, then asks for each booking's date warning and appends its row,
 * counting record numbers up from the month's first. The exporter holds what the rows share: the
 * month's date rules and the cost-centre table.
 */
#include "reports/month_export.h"

#include <iterator>

#include "books/booking_kinds.h"
#include "books/exact_decimal.h"

namespace reports {
namespace {

constexpr std::string_view kCsvHeader =
    "Satz;Datum;Buchungsdatum;Beleg;Text;Art;Betrag;USt-Schlüssel;USt-Betrag;"
    "Netto;Zuordnung;Kostenstelle;Kurzname";

}  // namespace

// The table is held by reference, so it must outlive the exporter.
CsvExporter::CsvExporter(int month, int year,
                         const books::CostCentreTable& centres)
    : dates_(month, year), centres_(centres) {}

std::optional<std::string> CsvExporter::dateWarning(std::string_view date,
                                                    long record) {
  // Unqualified, the name would find this member, which hides the free function.
  return reports::dateWarning(dates_, date, record);
}

void CsvExporter::appendHeader(std::string& out) {
  out += kCsvHeader;
  out += "\r\n";
}

void CsvExporter::appendRow(std::string& out, const books::JournalRecord& b,
                            long record) {
  std::optional<int> centre = books::costCentreOf(b);
  // The net comes from the decimal forms: in doubles 0.3 - 0.1 gives 0.19999999999999998, not 0.2.
  books::ExactAmount gross(b.amount), vat(b.vatAmount);
  // Same order as kCsvHeader. Without a cost centre the last two fields are empty but keep their
  // separators.
  const std::string fields[] = {
      std::to_string(record),
      fieldText(b.date),
      dates_.isoDate(b.date),
      fieldText(b.receiptNo),
      fieldText(b.text),
      fieldText(b.kind),
      withComma(gross.text()),
      fieldText(b.vatKey),
      withComma(vat.text()),
      withComma(gross.minus(vat)),
      fieldText(b.assignment),
      centre ? std::to_string(*centre) : std::string(),
      centre ? shortNameOf(centres_, *centre) : std::string(),
  };
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    if (i > 0) out += ';';
    appendCsvField(out, fields[i]);
  }
  out += "\r\n";
}

MonthExport exportCsv(const MonthBookings& month,
                      const books::CostCentreTable& centres) {
  MonthExport result;
  CsvExporter exporter(month.month, month.year, centres);
  // About the size of a row, so the text grows in few steps.
  result.text.reserve(kCsvHeader.size() + 2 + month.bookings.size() * 110);
  CsvExporter::appendHeader(result.text);
  long record = month.firstRecord;
  for (const books::JournalRecord& b : month.bookings) {
    // Comes before appendRow, whose call moves record on, so warning and row carry the same
    // number.
    if (auto warning = exporter.dateWarning(b.date, record)) {
      result.warnings.push_back(std::move(*warning));
    }
    exporter.appendRow(result.text, b, record++);
  }
  return result;
}

}  // namespace reports
