/*
 * Picks the sink by the setting's opening characters: the first mark that matches decides, and a
 * setting with none is taken as a path. Each way out fills either the sink or the error, so a null
 * sink means the error holds the reason.
 */
#include "printer/printer_setting.h"

#include "base/translation.h"
#include "printer/command_printer_sink.h"
#include "printer/file_printer_sink.h"
#include "printer/pdf_command_printer_sink.h"
#include "printer/pdf_printer_sink.h"
#include "printer/pdf_writer.h"

namespace printer {
namespace {
constexpr std::string_view kCommandMark = "|";
constexpr std::string_view kPdfMark = "pdf:";
constexpr std::string_view kPdfCommandMark = "pdf|";

// True for empty text too, so "|" and "| " are both refused.
bool blank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}
}  // namespace

PrinterChoice choosePrinter(std::string_view setting, StopCheck stopCheck) {
  PrinterChoice choice;
  if (setting.starts_with(kCommandMark)) {
    std::string_view command = setting.substr(kCommandMark.size());
    if (blank(command)) {
      choice.error = base::tr("printer \"|\" names no command");
      return choice;
    }
    choice.sink = std::make_unique<printer::CommandPrinterSink>(
        std::string(command), std::move(stopCheck));
    return choice;
  }
  // No mark begins another, so the order of these tests is free: "pdf|cat" fails the test for "|"
  // above.
  if (setting.starts_with(kPdfCommandMark)) {
    std::string_view command = setting.substr(kPdfCommandMark.size());
    // Checked before cairo, so a missing command is reported in every build.
    if (blank(command)) {
      choice.error = base::tr("printer \"pdf|\" names no command");
    } else if (!printer::pdfSupported()) {
      choice.error = base::tr("printer \"pdf|\" needs a build with cairo");
    } else {
      choice.sink = std::make_unique<printer::PdfCommandPrinterSink>(
          std::string(command), base::systemLocalTime, std::move(stopCheck));
    }
    return choice;
  }
  if (setting.starts_with(kPdfMark)) {
    std::string_view directory = setting.substr(kPdfMark.size());
    if (directory.empty()) {
      choice.error = base::tr("printer \"pdf:\" names no directory");
    } else if (!printer::pdfSupported()) {
      choice.error = base::tr("printer \"pdf:\" needs a build with cairo");
    } else {
      choice.sink =
          std::make_unique<printer::PdfPrinterSink>(std::string(directory));
    }
    return choice;
  }
  // Marks match by exact case from the first character: "PDF:out" and " |cat" end here as paths,
  // unchanged.
  choice.sink =
      std::make_unique<printer::FilePrinterSink>(std::string(setting));
  return choice;
}

}  // namespace printer
