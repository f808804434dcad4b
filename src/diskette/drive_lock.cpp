#include "diskette/drive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace diskette {

DriveLock::~DriveLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool DriveLock::holdOn(int directoryFd) {
  struct stat st;
  if (::fstat(directoryFd, &st) != 0) return true;
  if (fd_ >= 0 && st.st_dev == device_ && st.st_ino == inode_) return true;
  // A descriptor of our own for the same open directory: the lock belongs
  // to it and lasts as long as it is open.
  int fd = ::fcntl(directoryFd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    return false;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  return true;
}

}  // namespace diskette
