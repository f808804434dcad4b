#include "printer/file_printer_sink.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "base/device_error.h"
#include "printer/write_all.h"

namespace printer {

FilePrinterSink::FilePrinterSink(std::string path) : path_(std::move(path)) {}

namespace {
// A printed journal line is some 130 bytes: a write a few hundred lines.
constexpr std::size_t kGatherLimit = 1 << 16;
}  // namespace

FilePrinterSink::~FilePrinterSink() {
  if (fd_ < 0) return;
  try {
    drain();
  } catch (const base::DeviceError&) {
    // Nobody is left to tell; the bytes that could be written are there.
  }
  if (fd_ >= 0) ::close(fd_);
}

void FilePrinterSink::fail(const char* what, int error) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  gathered_.clear();
  throw base::DeviceError(
      base::ErrorCode::kPrinterNotReady,
      std::string(what) + " " + path_ + ": " + strerror(error));
}

void FilePrinterSink::write(std::string_view bytes) {
  if (fd_ < 0) {
    // Without waiting: a FIFO that nobody reads would block the open for
    // ever (ENXIO instead, a printer that is not ready). A spool file the
    // program creates holds the user's books: private.
    fd_ = ::open(path_.c_str(),
                 O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd_ < 0) fail("cannot open", errno);
    // Once open, a device or a FIFO with a reader takes the bytes at its
    // own pace, as a printer does.
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      fail("cannot open", errno);
    }
  }
  gathered_.append(bytes);
  if (gathered_.size() >= kGatherLimit) drain();
}

void FilePrinterSink::drain() {
  if (!writeAll(fd_, gathered_)) fail("cannot write", errno);
  gathered_.clear();
}

void FilePrinterSink::endJob(std::string_view) {
  if (fd_ < 0) return;
  drain();
  int fd = fd_;
  fd_ = -1;
  // Some file systems report a failed write only when the file is closed.
  if (::close(fd) != 0 && errno != EINTR) {
    throw base::DeviceError(base::ErrorCode::kPrinterNotReady,
                            "cannot close " + path_ + ": " + strerror(errno));
  }
}

}  // namespace printer
