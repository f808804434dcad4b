/*
 * Reads a file or stream whole up to a size limit, and writes a file by replacing it. A
 * ReplacingFile fills a temporary file in the target's directory; commit then syncs it, renames it
 * over the target and syncs the directory, so a failure before the rename leaves the old contents.
 * The first error stays in error_, turns later writes into nothing and comes out of commit, so
 * callers need to check only there.
 */
#include "app/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {
namespace {

mode_t permissions(FileMode mode) {
  if (mode == FileMode::kPrivate) return 0600;
  // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0644.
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
    // Checked after the append: exactly `limit` bytes pass, one more is EFBIG, and memory use
    // exceeds the limit by at most one buffer.
    if (bytes.size() > limit) return Status::systemError(EFBIG);
  }
}

ReplacingFile::ReplacingFile(const std::string& path, FileMode mode,
                             diskette::HostCalls& calls)
    : calls_(&calls), target_(finalTarget(path)) {
  struct stat status;
  // On this branch temporary_ stays empty, which tells commit to skip the sync and the rename.
  if (stat(target_.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    // A device or pipe cannot be replaced, and must not be: renaming over
    // /dev/stdout would put a plain file in its place.
    fd_ = calls_->openAt(AT_FDCWD, target_.c_str(),
                         O_WRONLY | O_TRUNC | O_CLOEXEC, 0);
    if (fd_ < 0) error_ = errno;
    return;
  }
  std::size_t slash = target_.find_last_of('/');
  std::string directory = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : target_.substr(0, slash);
  name_ = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // Kept open so that creating, renaming, removing and syncing all act on the same directory, even
  // if its path changes meanwhile.
  directory_ = calls_->openAt(AT_FDCWD, directory.c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (directory_ < 0) {
    error_ = errno;
    return;
  }
  createTemporary(permissions(mode));
}

// Under a fresh name beside the target, made exclusively, so that nothing
// planted there is written through.
void ReplacingFile::createTemporary(mode_t permissions) {
  constexpr int kMostAttempts = 9;
  constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 1; attempt <= kMostAttempts; ++attempt) {
    unsigned char random[6] = {};
    if (getrandom(random, sizeof random, 0) != sizeof random) {
      error_ = errno;
      return;
    }
    std::string name = name_ + ".";
    // The -1 leaves out the terminating NUL, so 62 characters remain: byte 200 gives index 14,
    // "O".
    for (unsigned char b : random) name += kLetters[b % (sizeof kLetters - 1)];
    fd_ = calls_->openAt(directory_, name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         0600);
    if (fd_ >= 0) {
      temporary_ = name;
      if (calls_->changeMode(fd_, permissions) != 0) error_ = errno;
      return;
    }
    // Only a name already taken is worth another try; after the last attempt EEXIST itself is
    // reported.
    if (errno != EEXIST) break;
  }
  error_ = errno;
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) calls_->removeAt(directory_, temporary_.c_str());
  if (directory_ >= 0) ::close(directory_);
}

void ReplacingFile::write(std::string_view bytes) {
  if (error_ == 0 && !diskette::writeAll(*calls_, fd_, bytes)) error_ = errno;
}

Status ReplacingFile::commit() {
  if (fd_ >= 0) {
    const bool replacing = !temporary_.empty();
    // The data must be on disk before the rename, or a power cut could leave the target's name on
    // an incomplete file.
    if (error_ == 0 && replacing && calls_->syncFile(fd_) != 0) error_ = errno;
    // A close can still report a failed write, so its result counts before the rename.
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    if (error_ == 0 && replacing) {
      if (calls_->renameAt(directory_, temporary_.c_str(), directory_,
                           name_.c_str()) != 0) {
        error_ = errno;
      } else {
        // The temporary name is gone now, so the destructor has nothing to remove. If the
        // directory sync then fails, commit reports an error although the new contents are already
        // in place.
        temporary_.clear();
        // The rename lasts a power cut only with its directory.
        if (calls_->syncDirectory(directory_) != 0) error_ = errno;
      }
    }
  }
  return error_ == 0 ? Status() : Status::systemError(error_);
}

Status writeWholeFile(const std::string& path, std::string_view bytes,
                      FileMode mode, diskette::HostCalls& calls) {
  ReplacingFile file(path, mode, calls);
  file.write(bytes);
  return file.commit();
}

}  // namespace app
