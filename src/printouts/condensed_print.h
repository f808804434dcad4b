// How both printouts begin, from their dialogues and from the print
// command alike: a line width of 135 columns and condensed print (byte 15,
// no line end), so that the journal's and the distribution's lines of up
// to 135 characters fit the 8-inch line.
#pragma once

#include <string>

#include "printer/printer.h"

namespace printouts {

inline constexpr int kCondensedPrintWidth = 135;

inline void startCondensedPrint(printer::Printer &printer) {
  printer.setPrinterWidth(kCondensedPrintWidth);
  printer.printText(std::string(1, printer::kCondensed));
}

}  // namespace printouts
