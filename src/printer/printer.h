// The line printer as the dialogues see it: a byte stream with a line
// width and the column of the line being printed (counted from 1). Bytes
// below 32 are sent unchanged as printer commands and take no column, as
// the old runtime counted them; a carriage return starts the count again.
// Every failure throws base::DeviceError 27 from the sink.
#pragma once

#include <string>
#include <string_view>

#include "printer/printer_sink.h"

namespace printer {

inline constexpr char kFormFeed = 12;
inline constexpr char kDoubleWidth = 14;
inline constexpr char kCondensed = 15;

class Printer {
 public:
  /// The sink must outlive the Printer.
  explicit Printer(PrinterSink& sink);

  /// A line that reaches the width is ended (CR LF) before its next
  /// character. The width starts at 80.
  void setPrinterWidth(int width);
  int width() const { return width_; }
  void printText(std::string_view text);
  /// The text, then CR LF.
  void printLine(std::string_view text = {});
  /// Blanks up to `column`; from beyond it, ends the line first. A column
  /// past the width counts round the width, as the old runtime did.
  void tabTo(int column);
  /// The column the next character takes.
  int column() const { return column_; }

  /// Names the printout of the current print job (see
  /// PrinterSink::setJobTitle).
  void setJobTitle(std::string_view title) { sink_.setJobTitle(title); }
  /// Ends the print job (see PrinterSink::endJob).
  void endJob(std::string_view label);

 private:
  void append(std::string_view text);

  PrinterSink& sink_;
  int width_ = 80;
  int column_ = 1;
};

}  // namespace printer
