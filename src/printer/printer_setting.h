// The printer sink that the `printer` setting names: a file or device path
// (bytes appended), "|command" (the command's standard input receives each
// print job), "pdf:DIR" (one PDF per print job) or "pdf|command" (each
// print job as a PDF on A4 pages on the command's standard input).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "printer/command_printer_sink.h"
#include "printer/printer_sink.h"

namespace printer {

struct PrinterChoice {
  /// Set when the setting could be used; nothing is opened yet.
  std::unique_ptr<printer::PrinterSink> sink;
  /// Otherwise why not, for standard error.
  std::string error;
};

/// `stopCheck` goes to the sinks that wait for a print command (see
/// CommandPrinterSink).
PrinterChoice choosePrinter(std::string_view setting, StopCheck stopCheck = {});

}  // namespace printer
