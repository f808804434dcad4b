// The advisory lock that keeps a second program off the same drive
// directory: flock on the directory itself, so nothing is written onto the
// diskette for it.
#pragma once

#include <memory>
#include <string>

namespace diskette {

class DriveLock {
 public:
  /// Takes the lock, or returns nullptr when another program holds it.
  /// A directory that cannot be opened gives a lock that holds nothing, so
  /// the drive-not-ready message comes from the first file operation.
  static std::unique_ptr<DriveLock> acquire(const std::string& directory);
  ~DriveLock();
  DriveLock(const DriveLock&) = delete;
  DriveLock& operator=(const DriveLock&) = delete;

 private:
  explicit DriveLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace diskette
