// A report as a table of cells, made once and shown three ways: aligned in
// columns for the terminal, as csv, and as a spreadsheet sheet. A cell is
// a text or an amount (Money, unrounded): the terminal shows an amount in
// the printed form (base::formatAmount), csv rounded to cents with a
// decimal comma, a spreadsheet as the number. Texts are UTF-8. Pure: no
// I/O, nothing thrown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reports {

struct ReportCell {
  // A text cell.
  ReportCell(std::string cellText) : text(std::move(cellText)) {}
  ReportCell(const char* cellText) : text(cellText) {}
  static ReportCell of(double value) {
    ReportCell cell("");
    cell.amount = value;
    return cell;
  }

  std::string text;
  /// Set for an amount; `text` is then unused.
  std::optional<double> amount;
};

struct ReportTable {
  /// What the table shows ("Monate"); a spreadsheet's sheet name.
  std::string name = {};
  /// Shown left-aligned over texts, right-aligned over amounts.
  std::vector<std::string> columns = {};
  /// Each as many cells as there are columns.
  std::vector<std::vector<ReportCell>> rows = {};
  /// The last row is a total, set apart below a rule.
  bool totalRow = true;
};

/// An amount rounded to cents as the csv reports write it: both decimals,
/// a decimal comma and no group dots ("1234,50", "-0,05").
std::string csvAmount(double value);

/// The column titles, a rule, the rows (and a rule before the total row);
/// columns two blanks apart and measured in characters, not bytes, those
/// that hold amounts right-aligned; no blanks at a line's end. Lines end
/// in LF.
std::string alignedTable(const ReportTable& table);

/// The column titles and the rows, ";"-separated; a cell holding ";", '"',
/// CR or LF is quoted (RFC 4180). Rows end in CR LF.
std::string csvTable(const ReportTable& table);

}  // namespace reports
