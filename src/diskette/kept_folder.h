// Where the program keeps what it takes off drive A:, so that books stay
// for the years the law asks: each deletion gets a folder of its own below
// a root beside the drive, named after the local time of the deletion
// ("2026-03-31_17-05-09", with "_2", "_3" ... for a second one within the
// same second). Folders the program makes there are 0700, files 0600.
// Failures throw base::DeviceError with the code of the host's errno.
#pragma once

#include <string>
#include <vector>

#include "base/local_time.h"
#include "diskette/fd.h"
#include "diskette/host_calls.h"

namespace diskette {

class KeptFolder {
 public:
  /// Makes the folder for a deletion at `now` below `root`, and `root`
  /// itself where it is missing; each folder made is synced in its parent
  /// before this returns, so what is moved in later cannot be lost with
  /// it at a power cut. `calls` must outlive the folder.
  static KeptFolder create(const std::string& root, const base::LocalTime& now,
                           HostCalls& calls);

  /// Copies the plain file `entry` of the directory `directoryFd` into the
  /// folder under the same name; it is on the disk when this returns.
  void copyIn(int directoryFd, const std::string& entry);
  /// Puts the folder's entries on the disk, so that what copyIn put there
  /// is found after a power cut (moveIn does this itself).
  void syncFolder();
  /// Moves it there: renamed where the folder is on the same file system,
  /// else copied (under a hidden name until the copy is on the disk) and
  /// then removed from `directoryFd`. Both directories are synced, so the
  /// file is in one of them, whole, after a power cut.
  void moveIn(int directoryFd, const std::string& entry);
  /// Takes back what the folder got so far, and the folder, unless a file
  /// was moved in: for a deletion that failed before its file left.
  void discard() noexcept;

  const std::string& path() const { return path_; }

 private:
  KeptFolder(std::string path, Fd fd, HostCalls& calls)
      : path_(std::move(path)), fd_(std::move(fd)), calls_(&calls) {}

  // copyIn under `name` in the folder.
  void copyAs(int directoryFd, const std::string& entry,
              const std::string& name);

  std::string path_;
  Fd fd_;
  HostCalls* calls_;
  std::vector<std::string> entries_;
  bool moved_ = false;
};

}  // namespace diskette
