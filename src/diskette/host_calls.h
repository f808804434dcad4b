// The system calls through which the host diskette changes or reads its
// files, gathered in one class so that a test can stand in for the host:
// refuse one call with an errno, or look at the drive between two calls.
// The program uses the class itself, which calls the system; a test
// derives from it and overrides what it stages. Each call returns what the
// system call does (-1 with errno set on failure).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace diskette {

class HostCalls {
 public:
  virtual ~HostCalls() = default;

  /// openat(2); a call with write access opens or creates a file to change.
  virtual int openAt(int directoryFd, const char* name, int flags, mode_t mode);
  virtual ssize_t read(int fd, void* buffer, std::size_t size);
  virtual ssize_t readAt(int fd, void* buffer, std::size_t size, off_t offset);
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual ssize_t writeAt(int fd, const void* data, std::size_t size,
                          off_t offset);
  /// fsync(2) of a file, and of a directory after its entries changed.
  virtual int syncFile(int fd);
  virtual int syncDirectory(int fd);
  /// fchmod(2): a saved file given the permissions of the one it replaces.
  virtual int changeMode(int fd, mode_t mode);
  /// renameat(2): a saved file put in place of the old one.
  virtual int renameAt(int fromDirectoryFd, const char* from, int toDirectoryFd,
                       const char* to);
  /// unlinkat(2) of a file.
  virtual int removeAt(int directoryFd, const char* name);
};

/// Writes all of `bytes` through `calls`, again after a signal or a short
/// write: at `offset` when given, else at the file's position. False, with
/// errno set, when the system refuses.
bool writeAll(HostCalls& calls, int fd, std::string_view bytes,
              std::optional<off_t> offset = std::nullopt);

/// The system's own calls, for the program.
HostCalls& systemHostCalls();

}  // namespace diskette
