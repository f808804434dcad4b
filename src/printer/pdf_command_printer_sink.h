// The printer as a print command that takes PDF ("pdf|lp -d office"), for
// the laser and inkjet printers of an office: each print job becomes the
// PDF document that pdf:DIR would write, on A4 pages (each fanfold sheet
// scaled to fit, its 72 lines on one page), and the document goes to the
// command's standard input, through /bin/sh, once per job. A job without
// printable text (the end of work's closing line) runs no command.
//
// The command runs when the job ends, so a printer that is not ready (a
// command that cannot start, stops reading or exits with a status other
// than 0) is base::DeviceError 27 at the end of the job; the last lines of
// its standard error are the failure output. The command's environment
// has the document's title as KASSABUCH_TITLE (see CommandPrinterSink).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/local_time.h"
#include "printer/command_printer_sink.h"
#include "printer/pdf_job.h"
#include "printer/printer_sink.h"

namespace printer {

class PdfCommandPrinterSink : public PrinterSink {
 public:
  /// `command` is the setting's text after "pdf|".
  explicit PdfCommandPrinterSink(
      std::string command,
      std::function<base::LocalTime()> clock = base::systemLocalTime,
      StopCheck stopCheck = {});

  void write(std::string_view bytes) override;
  void setJobTitle(std::string_view title) override;
  void endJob(std::string_view label) override;
  std::string failureOutput() const override;
  std::vector<std::string> failuresSaid() const override;

 private:
  PdfJob job_;
  CommandPrinterSink command_;
};

}  // namespace printer
