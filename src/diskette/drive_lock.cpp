#include "diskette/drive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace diskette {

std::unique_ptr<DriveLock> DriveLock::acquire(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unique_ptr<DriveLock>(new DriveLock(-1));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    if (error == EWOULDBLOCK) {
      ::close(fd);
      return nullptr;
    }
    // A file system without locks (some network mounts) cannot keep a
    // second program off; the program still runs.
  }
  return std::unique_ptr<DriveLock>(new DriveLock(fd));
}

DriveLock::~DriveLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace diskette
