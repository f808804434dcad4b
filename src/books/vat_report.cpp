/*
 * Sums a month's bookings by VAT rate and renders the result as an aligned text table or as CSV
 * with semicolons. vatReport asks labelOf for each booking's label, then adds the booking to the
 * line with that label and to the total. vatTable and vatCsv both get their text from cells, which
 * alone decides how an amount is spelled. The array cells returns must keep the order of
 * kColumnTitles, since only the position ties a title to its column.
 */
#include "books/vat_report.h"

#include <algorithm>
#include <array>

#include "base/format_amount.h"

namespace books {
namespace {

// The position is the digit of the VAT key, so key "2" finds "20 %".
constexpr std::array<std::string_view, 4> kRateLabels = {"0 %", "10 %", "20 %",
                                                         "32 %"};
constexpr std::string_view kHandLabel = "händisch";
constexpr std::string_view kCarryOverLabel = "Übertrag";
constexpr std::string_view kOtherKeyLabel = "Schlüssel ";
constexpr std::string_view kTotalLabel = "Summe";

constexpr std::array<std::string_view, 6> kColumnTitles = {
    "USt-Satz",        "Einnahmen brutto", "Umsatzsteuer",
    "Ausgaben brutto", "Vorsteuer",        "USt - VSt"};
constexpr std::string_view kColumnGap = "  ";

void add(VatLine& line, const books::JournalRecord& booking) {
  if (isReceipt(booking)) {
    line.receiptsGross += booking.amount;
    line.receiptsVat += booking.vatAmount;
  } else {
    line.expensesGross += booking.amount;
    line.expensesVat += booking.vatAmount;
  }
}

std::string labelOf(long record, const books::JournalRecord& booking) {
  // Tested before the key, so a carry-over never lands on a rate's line, whatever key it has.
  if (isCarryOverBooking(record, booking)) {
    return std::string(kCarryOverLabel);
  }
  const std::string& key = booking.vatKey;
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '3') {
    return std::string(kRateLabels[key[0] - '0']);
  }
  // The explicit length 2 keeps the zero byte in the set of characters to skip; as a plain literal
  // the set would end before it. An empty key, blanks and zero bytes all get this label.
  if (key.find_first_not_of(std::string_view(" \0", 2)) == std::string::npos) {
    return std::string(kHandLabel);
  }
  return std::string(kOtherKeyLabel) + fieldText(key);
}

std::array<std::string, 6> cells(const VatLine& line, bool table) {
  auto amount = [table](double value) {
    std::string text = base::formatAmount(value).text;
    if (table) return text;
    // The same rounding, without group dots and with both decimals.
    text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
    // A whole amount such as "1.234,--" has lost its dot by now and becomes "1234,00".
    if (text.ends_with(",--")) text.replace(text.size() - 2, 2, "00");
    return text;
  };
  return {line.label,
          amount(line.receiptsGross),
          amount(line.receiptsVat),
          amount(line.expensesGross),
          amount(line.expensesVat),
          amount(line.balance())};
}

// Columns are measured in characters, not UTF-8 bytes.
std::size_t width(std::string_view text) {
  // UTF-8 continuation bytes have 10 as their top two bits and are not counted, so "Übertrag" is 8
  // columns wide in 9 bytes.
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string padded(std::string_view text, std::size_t columns, bool right) {
  // The comparison keeps the unsigned subtraction from wrapping when the text is wider than the
  // column.
  std::string fill(columns > width(text) ? columns - width(text) : 0, ' ');
  return right ? fill + std::string(text) : std::string(text) + fill;
}

}  // namespace

VatReport vatReport(const MonthBookings& month) {
  VatReport report;
  // The four rates and the hand-entered line are there from the start, so they appear even in a
  // month without such bookings.
  for (std::string_view label : kRateLabels) {
    report.lines.push_back({std::string(label)});
  }
  report.lines.push_back({std::string(kHandLabel)});
  report.total.label = kTotalLabel;
  long record = month.firstRecord;
  for (const books::JournalRecord& booking : month.bookings) {
    std::string label = labelOf(record++, booking);
    auto line =
        std::find_if(report.lines.begin(), report.lines.end(),
                     [&label](const VatLine& l) { return l.label == label; });
    // A label not met before gets a line after the fixed ones. The iterator is taken anew because
    // push_back may move the vector's contents.
    if (line == report.lines.end()) {
      report.lines.push_back({label});
      line = report.lines.end() - 1;
    }
    add(*line, booking);
    add(report.total, booking);
  }
  return report;
}

std::string vatTable(const VatReport& report, std::string_view title) {
  std::vector<std::array<std::string, 6>> rows;
  for (const VatLine& line : report.lines) rows.push_back(cells(line, true));
  rows.push_back(cells(report.total, true));
  std::array<std::size_t, 6> widths{};
  for (std::size_t c = 0; c < widths.size(); ++c) {
    widths[c] = width(kColumnTitles[c]);
    for (const auto& row : rows) widths[c] = std::max(widths[c], width(row[c]));
  }
  auto render = [&widths](const auto& row) {
    std::string out;
    for (std::size_t c = 0; c < widths.size(); ++c) {
      if (c > 0) out += kColumnGap;
      out += padded(row[c], widths[c], c > 0);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + "\n";
  };
  // Five gaps of two columns plus all column widths make the length of the ruled lines.
  std::size_t total = (widths.size() - 1) * kColumnGap.size();
  for (std::size_t w : widths) total += w;

  std::string out = std::string(title) + "\n\n";
  out += render(kColumnTitles);
  out += std::string(total, '-') + "\n";
  // Stops one row early: the last row is the total, which goes below the second ruled line.
  for (std::size_t r = 0; r + 1 < rows.size(); ++r) out += render(rows[r]);
  out += std::string(total, '-') + "\n";
  out += render(rows.back());
  return out;
}

std::string vatCsv(const VatReport& report) {
  auto render = [](const auto& row) {
    std::string out;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) out += ';';
      out += csvField(std::string(row[c]));
    }
    return out + "\r\n";
  };
  std::string out = render(kColumnTitles);
  for (const VatLine& line : report.lines) out += render(cells(line, false));
  out += render(cells(report.total, false));
  return out;
}

}  // namespace books
