// Printed sheets as a PDF document that looks like the paper of the
// dot-matrix printer: one page per sheet, 8.5 inches wide (the 8-inch line
// and a quarter inch either side) and 12 inches high, each line 1/6 inch,
// every character in its cell of the printer's pitch. Text is drawn in
// DejaVu Sans Mono, which has the box-drawing and German characters of code
// page 437, and stays searchable and copyable in the PDF.
//
// No file is touched here: the document comes back as bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "printer/print_renderer.h"

namespace printer {

inline constexpr double kPdfPageWidthInches = 8.5;
inline constexpr double kPdfPageHeightInches =
    static_cast<double>(kPrintLinesPerSheet) / kPrintLinesPerInch;
inline constexpr double kPdfLeftMarginInches = 0.25;

/// Whether this build can write PDF documents (it was built with cairo).
bool pdfSupported();

/// The sheets as a PDF document; no sheets give one blank page. Nullopt
/// when the build has no cairo or cairo fails (out of memory).
std::optional<std::string> writePdf(const std::vector<PrintSheet>& sheets);

}  // namespace printer
