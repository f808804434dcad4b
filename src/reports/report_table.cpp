/*
 * Renders a ReportTable as aligned text or as csv. Both ways first turn the cells into strings
 * through shown, which picks the amount format, and then join them row by row. The aligned form
 * needs a full pass over the rows to find widths and alignment before it can write its first line.
 */
#include "reports/report_table.h"

#include <algorithm>

#include "base/format_amount.h"
#include "reports/export_text.h"

namespace reports {
namespace {

constexpr std::string_view kColumnGap = "  ";

// A text already wider than the column comes back whole; the comparison keeps the unsigned
// subtraction from wrapping.
std::string padded(std::string_view text, std::size_t columns, bool right) {
  std::string fill(columns > textWidth(text) ? columns - textWidth(text) : 0,
                   ' ');
  return right ? fill + std::string(text) : std::string(text) + fill;
}

std::vector<std::string> shown(const std::vector<ReportCell>& row,
                               bool forCsv) {
  std::vector<std::string> out;
  out.reserve(row.size());
  for (const ReportCell& cell : row) {
    if (!cell.amount) {
      out.push_back(cell.text);
    } else {
      out.push_back(forCsv ? csvAmount(*cell.amount)
                           : base::formatAmount(*cell.amount).text);
    }
  }
  return out;
}

}  // namespace

std::string csvAmount(double value) {
  // The printed form's rounding, without group dots and with both decimals.
  std::string text = base::formatAmount(value).text;
  // The dots go first, then the dashes: "1.234,--" becomes "1234,--" and then "1234,00".
  text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
  if (text.ends_with(",--")) text.replace(text.size() - 2, 2, "00");
  return text;
}

std::string alignedTable(const ReportTable& table) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(table.rows.size());
  for (const auto& row : table.rows) rows.push_back(shown(row, false));
  std::vector<std::size_t> widths(table.columns.size());
  std::vector<bool> right(table.columns.size(), false);
  // Reads row[c] for each title, so a row must have at least as many cells as there are columns.
  for (std::size_t c = 0; c < widths.size(); ++c) {
    widths[c] = textWidth(table.columns[c]);
    for (const auto& row : rows) {
      widths[c] = std::max(widths[c], textWidth(row[c]));
    }
    // Asks the original cells, as the strings no longer tell amounts from texts. One amount, even
    // zero, right-aligns the whole column with its title.
    for (const auto& row : table.rows) right[c] = right[c] || row[c].amount;
  }
  auto render = [&widths, &right](const std::vector<std::string>& row) {
    std::string out;
    for (std::size_t c = 0; c < widths.size(); ++c) {
      if (c > 0) out += kColumnGap;
      out += padded(row[c], widths[c], right[c]);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + "\n";
  };
  // Widths 8, 10 and 10 give 2 * 2 + 28 = 32 dashes. Without columns, size() - 1 would wrap.
  std::size_t total =
      widths.empty() ? 0 : (widths.size() - 1) * kColumnGap.size();
  for (std::size_t w : widths) total += w;
  const std::string rule = std::string(total, '-') + "\n";

  std::string out = render(table.columns) + rule;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // A table holding just the total row shows two rules in succession.
    if (table.totalRow && r + 1 == rows.size()) out += rule;
    out += render(rows[r]);
  }
  return out;
}

std::string csvTable(const ReportTable& table) {
  auto render = [](const std::vector<std::string>& row) {
    std::string out;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) out += ';';
      out += csvField(row[c]);
    }
    return out + "\r\n";
  };
  std::string out = render(table.columns);
  for (const auto& row : table.rows) out += render(shown(row, true));
  return out;
}

}  // namespace reports
