// What the dot-matrix printer would put on paper for a byte stream of this
// program: sheets of continuous paper, each holding runs of text at their
// line and horizontal position. The stream is what Printer sends (code page
// 437 text, CR LF, the ESC/P control bytes 12, 14, 15, 18, 20 and escape
// sequences); the result is drawn by writePdf.
//
// Geometry: 6 lines per inch, 72 lines per sheet (12 inches), lines counted
// from 1 on each sheet. Horizontal positions are in printer units of 1/120
// inch from the left margin, so a normal character (10 per inch) is 12
// units, a condensed one (17.1 per inch) 7 units, and double width doubles
// either. The line is 8 inches long: 80 normal or 137 condensed characters;
// a character that would pass the right margin goes to the start of the
// next line first, as the printer does.
//
// Pure logic: no I/O, never throws, any byte sequence is accepted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace printer {

inline constexpr int kPrinterUnitsPerInch = 120;
inline constexpr int kPrintLinesPerInch = 6;
inline constexpr int kPrintLinesPerSheet = 72;
inline constexpr int kNormalCharUnits = 12;    // 120 / 10 cpi
inline constexpr int kCondensedCharUnits = 7;  // 120 / 17.14 cpi
inline constexpr int kPrintLineUnits = 8 * kPrinterUnitsPerInch;

/// Characters printed one after another at one pitch on one line. Blanks
/// only move the print head, so a run never holds one.
struct PrintRun {
  int line = 1;  ///< 1 to kPrintLinesPerSheet
  int x = 0;     ///< printer units from the left margin
  bool condensed = false;
  bool doubleWidth = false;
  std::string text;  ///< printable code page 437 bytes (33 to 126, 128 up)

  /// The width of each character in printer units.
  int charUnits() const {
    int units = condensed ? kCondensedCharUnits : kNormalCharUnits;
    return doubleWidth ? 2 * units : units;
  }
  bool operator==(const PrintRun&) const = default;
};

struct PrintSheet {
  std::vector<PrintRun> runs;  ///< in the order they were printed
};

/// The sheets the stream fills. A form feed starts the next sheet; so does
/// the line feed after line 72. Sheets after the last printed text are left
/// out (a job ending in a form feed gives no blank sheet), so a stream
/// without printable text gives none; a blank sheet between printed ones
/// stays. Each stream starts at the top of a sheet in normal pitch.
std::vector<PrintSheet> renderPrintStream(std::string_view bytes);

}  // namespace printer
