#include "app/render_command.h"

#include <string.h>
#include <unistd.h>

#include <iostream>

#include "app/whole_file.h"
#include "base/local_time.h"
#include "printer/pdf_writer.h"
#include "printer/print_renderer.h"

namespace app {
namespace {

constexpr char kUsage[] = "usage: kassabuch render SPOOLFILE OUTPUT.pdf\n";
constexpr std::string_view kStandardStream = "-";
constexpr char kPrefix[] = "kassabuch render: ";

int fail(const std::string& message) {
  std::cerr << kPrefix << message << "\n";
  return 1;
}

// A spool file holds whatever was printed into it, often several
// printouts, so its document is called after the file.
std::string spoolTitle(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int runRenderCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string& spoolPath = args[0];
  const std::string& pdfPath = args[1];

  std::string bytes;
  if (int error = spoolPath == kStandardStream
                      ? readWholeStream(STDIN_FILENO, bytes)
                      : readWholeFile(spoolPath, bytes)) {
    return fail("cannot read " + spoolPath + ": " + strerror(error));
  }

  auto sheets = printer::renderPrintStream(bytes);
  if (sheets.empty()) {
    return fail(spoolPath + " holds no printable text; no PDF written");
  }
  if (!printer::pdfSupported()) {
    return fail("this kassabuch was built without PDF support (cairo)");
  }
  auto pdf = printer::writePdf(
      sheets, {spoolTitle(spoolPath), base::systemLocalTime()});
  if (!pdf) return fail("the PDF could not be made");
  if (pdfPath == kStandardStream) {
    std::cout.write(pdf->data(), static_cast<std::streamsize>(pdf->size()));
    std::cout.flush();
    if (!std::cout) return fail("cannot write the PDF to standard output");
    return 0;
  }
  // Never half a PDF under the name the user gave, nor an earlier one lost.
  if (int error = writeWholeFile(pdfPath, *pdf, FileMode::kShared)) {
    return fail("cannot write " + pdfPath + ": " + strerror(error));
  }
  return 0;
}

}  // namespace app
