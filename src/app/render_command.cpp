#include "app/render_command.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "printer/pdf_writer.h"
#include "printer/print_renderer.h"

namespace app {
namespace {

constexpr char kUsage[] = "usage: kassabuch render SPOOLFILE OUTPUT.pdf\n";
constexpr char kPrefix[] = "kassabuch render: ";

int fail(const std::string& message) {
  std::cerr << kPrefix << message << "\n";
  return 1;
}

// Writes beside the target and renames, so an interrupted or failed write
// never leaves half a PDF under the name the user gave, nor destroys an
// earlier one.
bool writeWhole(const std::string& path, const std::string& bytes,
                std::string& error) {
  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    done += static_cast<std::size_t>(n);
  }
  bool ok = done == bytes.size();
  if (!ok) error = strerror(errno);
  // mkstemp makes the file 0600; a printout is as readable as any file the
  // user writes.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = strerror(errno);
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = strerror(errno);
  }
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

bool readWhole(const std::string& path, std::string& bytes,
               std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = strerror(errno);
    return false;
  }
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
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
  std::string error;
  if (!readWhole(spoolPath, bytes, error)) {
    return fail("cannot read " + spoolPath + ": " + error);
  }

  auto sheets = printer::renderPrintStream(bytes);
  if (sheets.empty()) {
    return fail(spoolPath + " holds no printable text; no PDF written");
  }
  if (!printer::pdfSupported()) {
    return fail("this kassabuch was built without PDF support (cairo)");
  }
  auto pdf = printer::writePdf(sheets);
  if (!pdf) return fail("the PDF could not be made");
  if (!writeWhole(pdfPath, *pdf, error)) {
    return fail("cannot write " + pdfPath + ": " + error);
  }
  return 0;
}

}  // namespace app
