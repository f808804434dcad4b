#include "printer/pdf_printer_sink.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/device_error.h"
#include "base/time_text.h"
#include "printer/write_all.h"

namespace printer {
namespace {

// Far more jobs in one second than a person can start; beyond it something
// else fills the directory.
constexpr int kMaxSameSecond = 1000;

[[noreturn]] void notReady(const std::string& what) {
  throw base::DeviceError(base::ErrorCode::kPrinterNotReady, what);
}

// Labels come from the program, but a file name must never climb out of
// the directory or hold a character a file manager stumbles over.
std::string fileLabel(std::string_view label) {
  std::string out;
  for (char c : label) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                 (c >= '0' && c <= '9') || c == '-' || c == '_';
    out += plain ? c : '_';
  }
  return out.empty() ? "job" : out;
}

}  // namespace

PdfPrinterSink::PdfPrinterSink(std::string directory,
                               std::function<base::LocalTime()> clock)
    : directory_(std::move(directory)), job_(std::move(clock)) {}

void PdfPrinterSink::write(std::string_view bytes) {
  if (!job_.open()) {
    // The directory is checked at the first byte, as a switched-off
    // printer fails there, so the dialogue stops before it prints on.
    struct stat st;
    if (::stat(directory_.c_str(), &st) != 0) {
      notReady("cannot reach " + directory_ + ": " + strerror(errno));
    }
    if (!S_ISDIR(st.st_mode)) notReady(directory_ + " is not a directory");
    if (::access(directory_.c_str(), W_OK | X_OK) != 0) {
      notReady("cannot write in " + directory_ + ": " + strerror(errno));
    }
  }
  job_.add(bytes);
}

void PdfPrinterSink::setJobTitle(std::string_view title) {
  job_.setTitle(title);
}

void PdfPrinterSink::endJob(std::string_view label) {
  base::LocalTime started = job_.started();
  std::optional<std::string> pdf = job_.finish(label, PdfPaper::kFanfold);
  if (pdf) writeFile(label, started, *pdf);
}

void PdfPrinterSink::writeFile(std::string_view label,
                               const base::LocalTime& started,
                               const std::string& pdf) {
  std::string base = directory_;
  if (!base.empty() && base.back() != '/') base += '/';
  base += base::timeText(started, '_', '-') + "_" + fileLabel(label);
  for (int n = 1; n <= kMaxSameSecond; ++n) {
    std::string path = base;
    if (n > 1) {
      path += '_' + std::to_string(n);
    }
    path += ".pdf";
    int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) notReady("cannot create " + path + ": " + strerror(errno));
    bool written = writeAll(fd, pdf);
    int error = errno;
    // Some file systems report a failed write only when the file is closed.
    if (::close(fd) != 0 && written) {
      written = false;
      error = errno;
    }
    if (!written) {
      ::unlink(path.c_str());
      notReady("cannot write " + path + ": " + strerror(error));
    }
    return;
  }
  notReady("too many print jobs in one second in " + directory_);
}

}  // namespace printer
