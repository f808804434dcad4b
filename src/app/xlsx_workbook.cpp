/*
 * Builds an xlsx workbook from report sheets with libxlsxwriter, either at a given path or as
 * bytes in memory. writeXlsxWorkbook registers the cell formats once per workbook, then fills the
 * sheets one after another: titles in row 0, data from row 1, totals right below. Within a sheet
 * writing goes on after an error and the first one is reported; between sheets it stops the loop.
 * Once the workbook is open, control always reaches workbook_close, which writes the file and
 * frees the workbook. xlsxWorkbookBytes runs the same writer on a temporary file and reads that
 * back.
 */
#include "app/xlsx_workbook.h"

#include <stdlib.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/whole_file.h"
#include "base/translation.h"

namespace app {
namespace {

// Number formats are stored in US notation and the spreadsheet shows them by its own locale:
// 1234.5 appears as 1,234.50 or as 1.234,50.
constexpr const char* kAmountFormat = "#,##0.00";
constexpr const char* kDateFormat = "dd.mm.yyyy";
constexpr const char* kIntegerFormat = "0";

// The pointers belong to the workbook that made them and are dangling after its workbook_close.
struct Formats {
  lxw_format* header;
  lxw_format* amount;
  lxw_format* date;
  lxw_format* integer;
  lxw_format* text;
  lxw_format* totalLabel;
  lxw_format* totalAmount;
  lxw_format* totalBlank;
};

Formats addFormats(lxw_workbook* workbook) {
  Formats f{};
  f.header = workbook_add_format(workbook);
  format_set_bold(f.header);
  format_set_bottom(f.header, LXW_BORDER_THIN);
  f.amount = workbook_add_format(workbook);
  format_set_num_format(f.amount, kAmountFormat);
  f.date = workbook_add_format(workbook);
  format_set_num_format(f.date, kDateFormat);
  f.integer = workbook_add_format(workbook);
  format_set_num_format(f.integer, kIntegerFormat);
  // "@": a cell that stays text when someone types into it again.
  f.text = workbook_add_format(workbook);
  format_set_num_format(f.text, "@");
  f.totalLabel = workbook_add_format(workbook);
  format_set_bold(f.totalLabel);
  format_set_top(f.totalLabel, LXW_BORDER_THIN);
  f.totalAmount = workbook_add_format(workbook);
  format_set_bold(f.totalAmount);
  format_set_top(f.totalAmount, LXW_BORDER_THIN);
  format_set_num_format(f.totalAmount, kAmountFormat);
  f.totalBlank = workbook_add_format(workbook);
  format_set_top(f.totalBlank, LXW_BORDER_THIN);
  return f;
}

// "A" for column 0, "AB" for column 27.
std::string columnName(std::size_t column) {
  std::string name;
  // Letters are digits from 1 to 26 with no zero, hence the n - 1 in both places. Column 27 starts
  // with n = 28: 27 % 26 gives "B", n becomes 1 and puts "A" in front, then n is 0.
  for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) {
    name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return name;
}

lxw_error writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                    const reports::Cell& cell, const Formats& f) {
  using Kind = reports::Cell::Kind;
  switch (cell.kind) {
    case Kind::kEmpty:
      return LXW_NO_ERROR;
    case Kind::kText:
      return worksheet_write_string(sheet, row, column, cell.text.c_str(),
                                    f.text);
    case Kind::kInteger:
      return worksheet_write_number(sheet, row, column, cell.number, f.integer);
    case Kind::kAmount:
      return worksheet_write_number(sheet, row, column, cell.number, f.amount);
    case Kind::kDate: {
      // The time stays at midnight, so the stored serial number is a whole day.
      lxw_datetime date{
          cell.date.year, cell.date.month, cell.date.day, 0, 0, 0};
      return worksheet_write_datetime(sheet, row, column, &date, f.date);
    }
  }
  return LXW_NO_ERROR;
}

// The first error of the calls it is given, as libxlsxwriter goes on after
// one.
class FirstError {
 public:
  void operator()(lxw_error e) {
    if (error_ == LXW_NO_ERROR) error_ = e;
  }
  lxw_error error() const { return error_; }

 private:
  lxw_error error_ = LXW_NO_ERROR;
};

// The totals row under the rows: a rule over every column, labels bold,
// amounts as sums of their column where the sheet says they are sums.
void writeTotals(lxw_worksheet* sheet, const reports::Sheet& data,
                 const Formats& f, FirstError& check) {
  // Rows count from 0 here and the titles take row 0: three data rows fill 1 to 3 and the totals
  // go to row 4.
  auto totalsRow = static_cast<lxw_row_t>(data.rows.size() + 1);
  for (std::size_t c = 0; c < data.columns.size(); ++c) {
    auto column = static_cast<lxw_col_t>(c);
    // The totals may be fewer than the columns; the columns left over get a blank cell that still
    // carries the rule.
    const reports::Cell* cell =
        c < data.totals.size() ? &data.totals[c] : nullptr;
    if (cell == nullptr || cell->kind == reports::Cell::Kind::kEmpty) {
      check(worksheet_write_blank(sheet, totalsRow, column, f.totalBlank));
    } else if (cell->kind != reports::Cell::Kind::kAmount) {
      check(worksheet_write_string(sheet, totalsRow, column, cell->text.c_str(),
                                   f.totalLabel));
    } else if (data.totalsAreSums && !data.rows.empty()) {
      // Formulas count rows from 1, so data starts at row 2: three rows in column B give
      // =ROUND(SUM(B2:B4),2). Without rows the range would take in the totals cell itself, which
      // is why that case writes the plain number.
      std::string name = columnName(c);
      // Rounded, so that the spreadsheet's own sum of binary numbers is
      // the whole cents it was given (0, not 2.27e-13).
      std::string formula = "=ROUND(SUM(" + name + "2:" + name +
                            std::to_string(data.rows.size() + 1) + "),2)";
      // The number is stored as the formula's result, for programs that show the file without
      // recalculating.
      check(worksheet_write_formula_num(sheet, totalsRow, column,
                                        formula.c_str(), f.totalAmount,
                                        cell->number));
    } else {
      check(worksheet_write_number(sheet, totalsRow, column, cell->number,
                                   f.totalAmount));
    }
  }
}

lxw_error writeSheet(lxw_worksheet* sheet, const reports::Sheet& data,
                     const Formats& f) {
  FirstError check;
  for (std::size_t c = 0; c < data.columns.size(); ++c) {
    auto column = static_cast<lxw_col_t>(c);
    check(worksheet_set_column(sheet, column, column, data.columns[c].width,
                               nullptr));
    check(worksheet_write_string(sheet, 0, column,
                                 data.columns[c].title.c_str(), f.header));
  }
  for (std::size_t r = 0; r < data.rows.size(); ++r) {
    const std::vector<reports::Cell>& cells = data.rows[r];
    for (std::size_t c = 0; c < cells.size(); ++c) {
      check(writeCell(sheet, static_cast<lxw_row_t>(r + 1),
                      static_cast<lxw_col_t>(c), cells[c], f));
    }
  }
  if (!data.totals.empty()) writeTotals(sheet, data, f, check);
  worksheet_freeze_panes(sheet, 1, 0);
  // Without columns, size() - 1 below would wrap around.
  if (!data.columns.empty()) {
    // The range ends at the last data row, so filtering or sorting leaves the totals row alone.
    check(worksheet_autofilter(
        sheet, 0, 0, static_cast<lxw_row_t>(data.rows.size()),
        static_cast<lxw_col_t>(data.columns.size() - 1)));
  }
  return check.error();
}

Status failed(std::string what) {
  return Status::failure(kExitFailure, std::move(what));
}

}  // namespace

Status writeXlsxWorkbook(const std::string& path,
                         const std::vector<reports::Sheet>& sheets) {
  lxw_workbook* workbook = workbook_new(path.c_str());
  if (workbook == nullptr) return failed(base::tr("cannot start the workbook"));
  Formats formats = addFormats(workbook);
  std::string failure;
  for (const reports::Sheet& data : sheets) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, data.name.c_str());
    if (sheet == nullptr) {
      // The library refuses a name that is too long, holds a forbidden character or is already
      // taken in this workbook. Leaving by break, not return, lets the close below run.
      failure =
          base::fill(base::tr("no sheet can be named \"{1}\""), {data.name});
      break;
    }
    lxw_error error = writeSheet(sheet, data, formats);
    if (error != LXW_NO_ERROR) {
      failure = lxw_strerror(error);
      break;
    }
  }
  // Closing writes the file; it also frees the workbook after a failure.
  lxw_error closed = workbook_close(workbook);
  // A sheet's failure came first and is kept over one from closing.
  if (failure.empty() && closed != LXW_NO_ERROR) failure = lxw_strerror(closed);
  return failure.empty() ? Status() : failed(failure);
}

Outcome<std::string> xlsxWorkbookBytes(
    const std::vector<reports::Sheet>& sheets) {
  const char* directory = std::getenv("TMPDIR");
  std::string path = std::string(directory && *directory ? directory : "/tmp") +
                     "/kassabuch-XXXXXX.xlsx";
  // mkstemps replaces the six X in path itself; 5 is the length of ".xlsx", which has to stay at
  // the end.
  int fd = mkstemps(path.data(), 5);
  if (fd < 0) {
    return failed(
        base::fill(base::tr("no temporary file: {1}"), {std::strerror(errno)}));
  }
  // Only the reserved name is needed, as the library opens the path itself.
  close(fd);
  Status written = writeXlsxWorkbook(path, sheets);
  // The bytes must be read before unlink; a failed write is passed on as the outcome, and the file
  // is removed either way.
  Outcome<std::string> bytes =
      written.ok() ? readWholeFile(path) : Outcome<std::string>(written);
  unlink(path.c_str());
  return bytes;
}

}  // namespace app
