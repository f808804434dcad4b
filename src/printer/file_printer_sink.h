// The printer as a file or device path ("/dev/usb/lp0", a spool file).
// Bytes are appended; the path is opened at the first byte of a print job
// and closed at its end, so the spool file may be moved away between jobs.
// The job's bytes are gathered and written in large pieces, all of them by
// the end of the job.
// A path that cannot be opened or written (a missing directory, a full
// device) is a printer that is not ready: base::DeviceError 27.
#pragma once

#include <string>

#include "printer/printer_sink.h"

namespace printer {

class FilePrinterSink : public PrinterSink {
 public:
  explicit FilePrinterSink(std::string path);
  ~FilePrinterSink() override;
  FilePrinterSink(const FilePrinterSink&) = delete;
  FilePrinterSink& operator=(const FilePrinterSink&) = delete;

  void write(std::string_view bytes) override;
  void endJob(std::string_view label) override;

  const std::string& path() const { return path_; }

 private:
  [[noreturn]] void fail(const char* what, int error);
  void drain();

  std::string path_;
  std::string gathered_;
  int fd_ = -1;
};

}  // namespace printer
