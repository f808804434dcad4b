/*
 * Gathers one job's bytes, stamped when the first arrive, then renders them to sheets and those to
 * a PDF; finish() resets the job before rendering, so one object serves job after job.
 */
#include "printer/pdf_job.h"

#include "base/cp437.h"
#include "base/device_error.h"
#include "printer/print_renderer.h"
#include "printer/printer_sink.h"

namespace printer {

PdfJob::PdfJob(std::function<base::LocalTime()> clock)
    : clock_(std::move(clock)) {}

void PdfJob::add(std::string_view bytes) {
  // An empty piece opens the job too, and later pieces keep the first time.
  if (!open_) {
    open_ = true;
    started_ = clock_();
  }
  bytes_.append(bytes);
}

void PdfJob::setTitle(std::string_view title) { title_ = title; }

std::string PdfJob::title(std::string_view label) const {
  return title_.empty() ? untitledJobTitle(label) : title_;
}

std::optional<std::string> PdfJob::finish(std::string_view label,
                                          PdfPaper paper) {
  std::string bytes;
  bytes.swap(bytes_);
  // Read before title_ is cleared; afterwards title() would fall back to the label.
  std::string documentTitle = title(label);
  title_.clear();
  bool wasOpen = open_;
  open_ = false;
  // A title set for a job without bytes is already dropped by now.
  if (!wasOpen) return std::nullopt;
  auto sheets = renderPrintStream(bytes);
  if (sheets.empty()) return std::nullopt;
  PdfInfo info;
  info.title = base::cp437ToUtf8(documentTitle);
  info.created = started_;
  auto pdf = writePdf(sheets, info, paper);
  if (!pdf) {
    throw base::DeviceError(base::kPrinterNotReady,
                            "this build cannot write PDF files");
  }
  return pdf;
}

}  // namespace printer
