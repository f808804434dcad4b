// The printer as a directory of PDF files ("pdf:DIR"): each print job
// becomes one file, "YYYY-MM-DD_HH-MM-SS_<label>.pdf", stamped with the
// local time of the job's first byte and named after the dialogue that
// printed it ("journal", "distribution"); when that name is taken, "_2",
// "_3" ... go before ".pdf". A job without printable text (the end of
// work's closing line) makes no file. The pages are the printer's fanfold
// sheets.
//
// A directory that is missing or cannot be written is a printer that is
// not ready: base::DeviceError 27 at the job's first byte, or at its end when
// the file cannot be made; a half-written file is removed.
#pragma once

#include <functional>
#include <string>

#include "base/local_time.h"
#include "printer/pdf_job.h"
#include "printer/printer_sink.h"

namespace printer {

class PdfPrinterSink : public PrinterSink {
 public:
  /// `directory` is the setting's text after "pdf:"; it is not created.
  explicit PdfPrinterSink(
      std::string directory,
      std::function<base::LocalTime()> clock = base::systemLocalTime);

  void write(std::string_view bytes) override;
  void setJobTitle(std::string_view title) override;
  void endJob(std::string_view label) override;

 private:
  void writeFile(std::string_view label, const base::LocalTime& started,
                 const std::string& pdf);

  std::string directory_;
  PdfJob job_;
};

}  // namespace printer
