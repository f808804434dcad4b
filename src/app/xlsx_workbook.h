// Sheets (books/workbook.h) written as an xlsx workbook with libxlsxwriter:
// texts as strings, whole numbers and amounts as numbers (amounts shown
// with two decimals and group separators), dates as dates (shown
// DD.MM.YYYY), the header row bold, frozen and with a filter, the totals
// row bold under a rule, its sums as formulas (the column's sum rounded
// to the cent) where the sheet says they are sums. A workbook of many
// sheets (a year's views) takes them all.
#pragma once

#include <string>
#include <vector>

#include "app/status.h"
#include "reports/workbook.h"

namespace app {

/// Writes the workbook to `path` (replacing a file there); a failure
/// (kExitFailure) says what went wrong.
Status writeXlsxWorkbook(const std::string& path,
                         const std::vector<reports::Sheet>& sheets);

/// The same workbook's bytes, made in a temporary file that is removed
/// again.
Outcome<std::string> xlsxWorkbookBytes(
    const std::vector<reports::Sheet>& sheets);

}  // namespace app
