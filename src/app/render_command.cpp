/*
 * Reads a spool file whole, renders its sheets, makes a PDF of them in memory and writes that out.
 * Each step returns a Status or an Outcome, and render stops at the first failure, so the output
 * is not touched until the whole PDF exists. runRenderCommand puts the command's prefix before the
 * failure message and turns the status into the exit code.
 */
#include "app/render_command.h"

#include <unistd.h>

#include <iostream>
#include <utility>

#include "app/command_output.h"
#include "app/whole_file.h"
#include "base/local_time.h"
#include "base/translation.h"
#include "printer/pdf_writer.h"
#include "printer/print_renderer.h"

namespace app {
namespace {

// Compared with the whole argument, so a file that is really called "-" has to be given as "./-".
constexpr std::string_view kStandardStream = "-";
constexpr char kPrefix[] = "kassabuch render: ";

Status failed(std::string message) {
  return Status::failure(kExitFailure, std::move(message));
}

// A spool file holds whatever was printed into it, often several
// printouts, so its document is called after the file.
std::string spoolTitle(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  // "/tmp/day.spl" gives "day.spl"; a path without a slash, such as the "-" of standard input, is
  // the title as it stands.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Outcome<std::string> readSpool(const std::string& spoolPath) {
  Outcome<std::string> bytes = spoolPath == kStandardStream
                                   ? readWholeStream(STDIN_FILENO)
                                   : readWholeFile(spoolPath);
  if (bytes.ok()) return bytes;
  return failed(base::fill(base::tr("cannot read {1}: {2}"),
                           {spoolPath, bytes.status().message()}));
}

// The spool file's bytes as the PDF of its sheets.
Outcome<std::string> pdfOf(const std::string& spoolPath,
                           const std::string& bytes) {
  auto sheets = printer::renderPrintStream(bytes);
  // Asked before the PDF support is, so an input without printable text gets this message in a
  // build without cairo too.
  if (sheets.empty()) {
    return failed(base::fill(
        base::tr("{1} holds no printable text; no PDF written"), {spoolPath}));
  }
  if (!printer::pdfSupported()) {
    return failed(
        base::tr("this kassabuch was built without PDF support (cairo)"));
  }
  auto pdf = printer::writePdf(
      sheets, {spoolTitle(spoolPath), base::systemLocalTime()});
  if (!pdf) return failed(base::tr("the PDF could not be made"));
  // The result is converted to an Outcome on return, and *pdf is an lvalue; without the move the
  // whole PDF would be copied.
  return std::move(*pdf);
}

Status writeOut(const std::string& pdfPath, const std::string& pdf) {
  if (pdfPath == kStandardStream) {
    CommandOutput out(STDOUT_FILENO);
    out.write(pdf.data(), static_cast<std::streamsize>(pdf.size()));
    return finishOutput(out, kStandardOutputName);
  }
  // Never half a PDF under the name the user gave, nor an earlier one lost.
  Status written = writeWholeFile(pdfPath, pdf, FileMode::kShared);
  if (written.ok()) return written;
  return failed(base::fill(base::tr("cannot write {1}: {2}"),
                           {pdfPath, written.message()}));
}

Status render(const std::string& spoolPath, const std::string& pdfPath) {
  Outcome<std::string> bytes = readSpool(spoolPath);
  if (!bytes.ok()) return bytes.status();
  Outcome<std::string> pdf = pdfOf(spoolPath, *bytes);
  if (!pdf.ok()) return pdf.status();
  // Comes last on purpose: a failed read or rendering has returned by now, and whatever lies at
  // pdfPath is unchanged.
  return writeOut(pdfPath, *pdf);
}

}  // namespace

int runRenderCommand(const std::vector<std::string>& args) {
  // Too few and too many words are both wrong use, and this is settled before any input is read.
  if (args.size() != 2) {
    std::cerr << base::tr("usage: kassabuch render SPOOLFILE OUTPUT.pdf")
              << '\n';
    return kExitWrongUse;
  }
  Status rendered = render(args[0], args[1]);
  if (!rendered.ok()) std::cerr << kPrefix << rendered.message() << "\n";
  return rendered.exitStatus();
}

}  // namespace app
