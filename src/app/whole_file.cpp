#include "app/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {
namespace {

mode_t permissions(FileMode mode) {
  if (mode == FileMode::kPrivate) return 0600;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The file a link points to, so that replacing it keeps the link; the
// path itself when it is no link or the link leads nowhere yet.
std::string finalTarget(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
    return path;
  }
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

}  // namespace

Outcome<std::string> readWholeFile(const std::string& path, std::size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Status::systemError(errno);
  Outcome<std::string> bytes = readWholeStream(fd, limit);
  ::close(fd);
  return bytes;
}

Outcome<std::string> readWholeStream(int fd, std::size_t limit) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::systemError(errno);
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > limit) return Status::systemError(EFBIG);
  }
}

ReplacingFile::ReplacingFile(const std::string& path, FileMode mode)
    : target_(finalTarget(path)) {
  struct stat status;
  if (stat(target_.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    // A device or pipe cannot be replaced, and must not be: renaming over
    // /dev/stdout would put a plain file in its place.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) error_ = errno;
    return;
  }
  temporary_ = target_ + ".XXXXXX";
  fd_ = mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    temporary_.clear();
    return;
  }
  if (fchmod(fd_, permissions(mode)) != 0) error_ = errno;
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void ReplacingFile::write(std::string_view bytes) {
  while (error_ == 0 && !bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = errno;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

Status ReplacingFile::commit() {
  if (fd_ >= 0) {
    if (error_ == 0 && !temporary_.empty() && fsync(fd_) != 0) error_ = errno;
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    if (error_ == 0 && !temporary_.empty()) {
      if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
      } else {
        temporary_.clear();
      }
    }
  }
  return error_ == 0 ? Status() : Status::systemError(error_);
}

Status writeWholeFile(const std::string& path, std::string_view bytes,
                      FileMode mode) {
  ReplacingFile file(path, mode);
  file.write(bytes);
  return file.commit();
}

}  // namespace app
