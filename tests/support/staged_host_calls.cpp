/*
 * Puts a gate before the host's file calls: an override names its kind of step to refused() and
 * returns -1 if the staged failure strikes, otherwise it hands its arguments on to HostCalls
 * unchanged. Positioned and plain reads share one kind, as do the writes, so a staged failure hits
 * whichever comes first.
 */
#include "support/staged_host_calls.h"

#include <fcntl.h>

#include <cerrno>

namespace support {

// The hook runs before the fault is looked at, so it may stage a failure for this very call, and
// errno is set after it so that the hook's own calls cannot overwrite the value. A fault for
// another step stays staged until that step comes; once used it is cleared, so a retry reaches the
// host.
bool StagedHostCalls::refused(Step step) {
  log.push_back(step);
  if (before) before(step);
  if (!fault_ || fault_->first != step) return false;
  errno = fault_->second;
  fault_.reset();
  return true;
}

int StagedHostCalls::openAt(int directoryFd, const char* name, int flags,
                            mode_t mode) {
  // Opening to read is no change to the drive and is never staged.
  if ((flags & O_ACCMODE) != O_RDONLY && refused(Step::kCreate)) return -1;
  return HostCalls::openAt(directoryFd, name, flags, mode);
}

ssize_t StagedHostCalls::read(int fd, void* buffer, std::size_t size) {
  if (refused(Step::kRead)) return -1;
  return HostCalls::read(fd, buffer, size);
}

ssize_t StagedHostCalls::readAt(int fd, void* buffer, std::size_t size,
                                off_t offset) {
  if (refused(Step::kRead)) return -1;
  return HostCalls::readAt(fd, buffer, size, offset);
}

ssize_t StagedHostCalls::write(int fd, const void* data, std::size_t size) {
  if (refused(Step::kWrite)) return -1;
  return HostCalls::write(fd, data, size);
}

ssize_t StagedHostCalls::writeAt(int fd, const void* data, std::size_t size,
                                 off_t offset) {
  if (refused(Step::kWrite)) return -1;
  return HostCalls::writeAt(fd, data, size, offset);
}

int StagedHostCalls::syncFile(int fd) {
  if (refused(Step::kSyncFile)) return -1;
  return HostCalls::syncFile(fd);
}

int StagedHostCalls::syncDirectory(int fd) {
  if (refused(Step::kSyncDirectory)) return -1;
  return HostCalls::syncDirectory(fd);
}

int StagedHostCalls::changeMode(int fd, mode_t mode) {
  if (refused(Step::kChangeMode)) return -1;
  return HostCalls::changeMode(fd, mode);
}

int StagedHostCalls::renameAt(int fromDirectoryFd, const char* from,
                              int toDirectoryFd, const char* to) {
  if (refused(Step::kRename)) return -1;
  return HostCalls::renameAt(fromDirectoryFd, from, toDirectoryFd, to);
}

int StagedHostCalls::removeAt(int directoryFd, const char* name) {
  if (refused(Step::kRemove)) return -1;
  return HostCalls::removeAt(directoryFd, name);
}

int StagedHostCalls::mkdirAt(int directoryFd, const char* name, mode_t mode) {
  if (refused(Step::kMakeDirectory)) return -1;
  return HostCalls::mkdirAt(directoryFd, name, mode);
}

}  // namespace support
