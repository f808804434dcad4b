// The line printer as the dialogues see it: a byte stream with a line
// width and the column of the line being printed (counted from 1). Bytes
// below 32 are sent unchanged as printer commands and take no column, as
// the old runtime counted them; a carriage return starts the count again.
//
// The Printer holds the bytes and passes them to the sink in bundles: the
// first bytes of each job as soon as the call that printed them returns,
// so that a printer that is not ready is noticed at the first byte, as the
// dialogues expect; the rest whenever kHeldBytes are held, at flush(), at
// endJob() and when the Printer goes. Every failure throws
// base::DeviceError 27 from the sink when bytes are passed on; the bytes
// held then are lost with the failure, as the sink lost them.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "printer/printer_sink.h"

namespace printer {

inline constexpr char kFormFeed = 12;
inline constexpr char kDoubleWidth = 14;
inline constexpr char kCondensed = 15;

class Printer {
 public:
  /// What a Printer holds at most before it passes the bytes on: some 30
  /// lines of a condensed printout, in the Printer itself, so that a
  /// printout needs no memory beyond what the sink keeps.
  static constexpr std::size_t kHeldBytes = 4096;

  /// The sink must outlive the Printer.
  explicit Printer(PrinterSink& sink);
  /// Passes on what is still held; a failure then has nobody to tell.
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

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

  /// Passes every byte held to the sink now.
  void flush();
  /// Names the printout of the current print job (see
  /// PrinterSink::setJobTitle).
  void setJobTitle(std::string_view title) { sink_.setJobTitle(title); }
  /// Passes on what is held and ends the print job (see
  /// PrinterSink::endJob); the job is over even when passing on fails.
  void endJob(std::string_view label);

 private:
  bool holdField(std::string_view text);
  void append(std::string_view text);
  void hold(std::string_view bytes);
  // Hands `bytes` to the sink.
  void pass(std::string_view bytes);
  // Requires: count <= kHeldBytes - held_.
  void putBlanks(std::size_t count);
  void holdBlanks(std::size_t count);
  void holdLineEnd();
  // Called at the end of every call that prints.
  void passOnFirstBytes() {
    if (!jobReached_) flush();
  }

  PrinterSink& sink_;
  int width_ = 80;
  int column_ = 1;
  // Whether bytes of the open job have reached the sink.
  bool jobReached_ = false;
  // Blanks go in kBlankStep at a time, the last ones past those counted.
  static constexpr std::size_t kBlankStep = 16;
  std::size_t held_ = 0;
  std::array<char, kHeldBytes + kBlankStep> buffer_;
};

}  // namespace printer
