#include "diskette/kept_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/device_error.h"
#include "base/time_text.h"
#include "diskette/drive_directory.h"

namespace diskette {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
// Deletions within one second: more than this many is no person at work.
constexpr int kMostPerSecond = 100;

}  // namespace

KeptFolder KeptFolder::create(const std::string& root,
                              const base::LocalTime& now, HostCalls& calls) {
  // Only what is made here gets the private mode, existing folders keep
  // theirs.
  DirectoriesMade made = makeDirectories(calls, root, kFolderMode);
  if (!made.ok()) throwHost(made.error, made.failedAt);
  Fd rootFd(calls.openAt(AT_FDCWD, root.c_str(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!rootFd.valid()) throwHost(errno, root);
  const std::string stamp = base::timeText(now, '_', '-');
  for (int n = 1; n <= kMostPerSecond; ++n) {
    std::string name = n == 1 ? stamp : stamp + "_" + std::to_string(n);
    std::string path = root + "/" + name;
    if (calls.mkdirAt(rootFd.get(), name.c_str(), kFolderMode) != 0) {
      if (errno == EEXIST) continue;
      throwHost(errno, path);
    }
    Fd fd(calls.openAt(rootFd.get(), name.c_str(),
                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    // The month leaves the drive only for a folder that a power cut
    // cannot take off the root.
    if (!fd.valid() || calls.syncDirectory(rootFd.get()) != 0) {
      int error = errno;
      ::unlinkat(rootFd.get(), name.c_str(), AT_REMOVEDIR);
      throwHost(error, path);
    }
    return KeptFolder(path, std::move(fd), calls);
  }
  throwHost(EEXIST, root + "/" + stamp);
}

void KeptFolder::copyIn(int directoryFd, const std::string& entry) {
  copyAs(directoryFd, entry, entry);
}

void KeptFolder::copyAs(int directoryFd, const std::string& entry,
                        const std::string& name) {
  Fd from(calls_->openAt(directoryFd, entry.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
  if (!from.valid()) throwHost(errno, entry);
  struct stat st;
  if (::fstat(from.get(), &st) != 0) throwHost(errno, entry);
  if (!S_ISREG(st.st_mode)) {
    throw base::DeviceError(base::ErrorCode::kDeviceIoError,
                            entry + ": not a plain file");
  }
  Fd to(calls_->openAt(fd_.get(), name.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       kFileMode));
  if (!to.valid()) throwHost(errno, path_ + "/" + name);
  entries_.push_back(name);
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = calls_->read(from.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throwHost(errno, entry);
    if (got == 0) break;
    std::string_view bytes(buffer, static_cast<std::size_t>(got));
    if (!writeAll(*calls_, to.get(), bytes)) {
      throwHost(errno, path_ + "/" + name);
    }
  }
  if (calls_->syncFile(to.get()) != 0) throwHost(errno, path_ + "/" + name);
}

void KeptFolder::syncFolder() {
  if (calls_->syncDirectory(fd_.get()) != 0) throwHost(errno, path_);
}

void KeptFolder::moveIn(int directoryFd, const std::string& entry) {
  if (calls_->renameAt(directoryFd, entry.c_str(), fd_.get(), entry.c_str()) ==
      0) {
    entries_.push_back(entry);
    moved_ = true;
  } else {
    // Beside the drive is often another file system (a mounted diskette).
    if (errno != EXDEV) throwHost(errno, entry);
    // The copy takes the month's name only when it is whole on the disk,
    // so a power cut during the copy leaves no kept month that is not.
    std::string part = temporaryName(entry);
    copyAs(directoryFd, entry, part);
    if (calls_->renameAt(fd_.get(), part.c_str(), fd_.get(), entry.c_str()) !=
        0) {
      throwHost(errno, path_ + "/" + entry);
    }
    entries_.back() = entry;
    if (calls_->removeAt(directoryFd, entry.c_str()) != 0) {
      throwHost(errno, entry);
    }
    moved_ = true;
  }
  if (calls_->syncDirectory(fd_.get()) != 0) throwHost(errno, path_);
  if (calls_->syncDirectory(directoryFd) != 0) throwHost(errno, entry);
}

void KeptFolder::discard() noexcept {
  // A file moved in is kept, whatever failed after it.
  if (moved_) return;
  for (const std::string& entry : entries_) {
    ::unlinkat(fd_.get(), entry.c_str(), 0);
  }
  entries_.clear();
  fd_.reset();
  ::rmdir(path_.c_str());
}

}  // namespace diskette
