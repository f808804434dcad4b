#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "printer/printer.h"
#include "support/memory_printer_sink.h"

namespace {

// The distribution moves to columns computed from cost-centre numbers; a
// column past the width must end, not spin looking for a column the line
// never reaches.
TEST(PrinterTab, ColumnsBeyondTheWidthEndWithinOneLine) {
  const int columns[] = {136, 271, 100000, INT_MAX};
  for (int column : columns) {
    SCOPED_TRACE(column);
    support::MemoryPrinterSink sink;
    printer::Printer printer(sink);
    printer.setPrinterWidth(135);
    printer.printText("x");
    printer.tabTo(column);
    EXPECT_LE(printer.column(), 136);
    EXPECT_LE(sink.bytes().size(), 2u + 135u);
  }
}

TEST(PrinterTab, FullLineThenTabToTheWidthStartsANewLine) {
  support::MemoryPrinterSink sink;
  printer::Printer printer(sink);
  printer.setPrinterWidth(135);
  printer.printText(std::string(135, '-'));
  printer.tabTo(135);
  printer.flush();
  EXPECT_EQ(std::string(135, '-') + "\r\n" + std::string(134, ' '),
            sink.bytes());
}

}  // namespace
