/*
 * Appends printer output to a file that is opened by the first write and closed by endJob, with a
 * negative fd_ meaning that none is open.
 */
#include "console/file_printer_sink.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "console/device_error.h"

namespace console {

FilePrinterSink::FilePrinterSink(std::string path) : path_(std::move(path)) {}

FilePrinterSink::~FilePrinterSink() {
  if (fd_ >= 0) ::close(fd_);
}

// The error number comes in as an argument because the close here may overwrite errno.
void FilePrinterSink::fail(const char* what, int error) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  throw DeviceError(ErrorCode::kPrinterNotReady,
                    std::string(what) + " " + path_ + ": " + strerror(error));
}

void FilePrinterSink::write(std::string_view bytes) {
  if (fd_ < 0) {
    fd_ =
        ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) fail("cannot open", errno);
  }
  while (!bytes.empty()) {
    // write may take only some of the bytes; the rest is offered again.
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void FilePrinterSink::endJob(std::string_view) {
  if (fd_ < 0) return;
  int fd = fd_;
  // Cleared before the close, so that after a throw the destructor does not close the same
  // descriptor again.
  fd_ = -1;
  // Some file systems report a failed write only when the file is closed.
  if (::close(fd) != 0 && errno != EINTR) {
    throw DeviceError(ErrorCode::kPrinterNotReady,
                      "cannot close " + path_ + ": " + strerror(errno));
  }
}

}  // namespace console
