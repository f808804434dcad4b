// The advisory lock that keeps a second screen program off the drive
// directory this program reads and writes: flock on the directory itself,
// so nothing is written onto the diskette for it. Only writers take it;
// the report commands, which only read, take none and run beside its
// holder (a shared lock would only shut them out). The lock follows the
// directory: a directory that takes the path's place (another diskette
// moved in, a file system mounted over it, a drive that was missing at
// start) is locked when it is first used, and the one held before is let
// go.
#pragma once

#include <sys/types.h>

namespace diskette {

class DriveLock {
 public:
  /// Holds nothing yet.
  DriveLock() = default;
  ~DriveLock();
  DriveLock(const DriveLock&) = delete;
  DriveLock& operator=(const DriveLock&) = delete;

  /// Makes the lock hold the directory open as `directoryFd` (the caller
  /// keeps its descriptor): nothing changes when it holds that directory
  /// already; otherwise the directory is locked without waiting and the
  /// one held before let go. False when another program holds it; the lock
  /// then keeps what it held. A file system without locks (some network
  /// mounts) cannot keep a second program off; that directory counts as
  /// held.
  bool holdOn(int directoryFd);

  /// Whether a directory is held now.
  bool holdsAny() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace diskette
