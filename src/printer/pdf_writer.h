// Printed sheets as a PDF document that looks like the paper of the
// dot-matrix printer: one page per sheet, each sheet 8.5 inches wide (the
// 8-inch line and a quarter inch either side) and 12 inches high, each
// line 1/6 inch, every character in its cell of the printer's pitch. The
// page is that fanfold sheet, or an A4 page that holds the whole sheet,
// scaled down to fit within its printable area, for office printers. Text
// is drawn in DejaVu Sans Mono, which has the box-drawing and German
// characters of code page 437, and stays searchable and copyable.
//
// Every document names itself: its Title, the Creator "kassabuch VERSION"
// and its creation date.
//
// No file is touched and no clock is read here: the document comes back as
// bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/local_time.h"
#include "printer/print_renderer.h"

namespace printer {

inline constexpr double kPdfPageWidthInches = 8.5;
inline constexpr double kPdfPageHeightInches =
    static_cast<double>(kPrintLinesPerSheet) / kPrintLinesPerInch;
inline constexpr double kPdfLeftMarginInches = 0.25;

/// A4 portrait, in points, and the margin an office printer cannot print.
inline constexpr double kA4WidthPoints = 595.276;
inline constexpr double kA4HeightPoints = 841.89;
inline constexpr double kA4MarginPoints = 14.17;  // 5 mm

enum class PdfPaper {
  kFanfold,  ///< one 8.5 x 12 inch page per sheet, as the printer's paper
  kA4,       ///< one A4 page per sheet, the sheet scaled to fit
};

/// What the document says about itself.
struct PdfInfo {
  std::string title;  ///< UTF-8, "Kassajournal MÄRZ"
  base::LocalTime created;
};

/// Whether this build can write PDF documents (it was built with cairo).
bool pdfSupported();

/// The Creator every document names: "kassabuch" and the version.
std::string pdfCreator();

/// The sheets as a PDF document; no sheets give one blank page. Nullopt
/// when the build has no cairo or cairo fails (out of memory).
std::optional<std::string> writePdf(const std::vector<PrintSheet>& sheets,
                                    const PdfInfo& info,
                                    PdfPaper paper = PdfPaper::kFanfold);

}  // namespace printer
