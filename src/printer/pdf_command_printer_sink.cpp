#include "printer/pdf_command_printer_sink.h"

namespace printer {

PdfCommandPrinterSink::PdfCommandPrinterSink(
    std::string command, std::function<base::LocalTime()> clock,
    StopCheck stopCheck)
    : job_(std::move(clock)),
      command_(std::move(command), std::move(stopCheck)) {}

void PdfCommandPrinterSink::write(std::string_view bytes) { job_.add(bytes); }

void PdfCommandPrinterSink::setJobTitle(std::string_view title) {
  job_.setTitle(title);
}

void PdfCommandPrinterSink::endJob(std::string_view label) {
  std::string title = job_.title(label);
  std::optional<std::string> pdf = job_.finish(label, PdfPaper::kA4);
  if (!pdf) return;
  // The command's environment names the job as the document names itself.
  command_.setJobTitle(title);
  // A command that fails at the write has been waited for and its job is
  // over; the next job starts it afresh.
  command_.write(*pdf);
  command_.endJob(label);
}

std::string PdfCommandPrinterSink::failureOutput() const {
  return command_.failureOutput();
}

std::vector<std::string> PdfCommandPrinterSink::failuresSaid() const {
  return command_.failuresSaid();
}

}  // namespace printer
