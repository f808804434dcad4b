// The system calls through which the host diskette changes or reads its
// files, gathered in one class so that a test can stand in for the host:
// refuse one call with an errno, or look at the drive between two calls.
// The program uses the class itself, which calls the system; a test
// derives from it and overrides what it stages. Each call returns what the
// system call does (-1 with errno set on failure).
//
// What lasts a power cut: a file's bytes once the file was synced after
// they were written, a name made, renamed or removed once its directory was
// synced after the change. Whoever says a change is done has synced both.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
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
  /// mkdirat(2): a folder made beside the drive, or the drive at the first
  /// start.
  virtual int mkdirAt(int directoryFd, const char* name, mode_t mode);
};

/// Writes all of `bytes` through `calls`, again after a signal or a short
/// write: at `offset` when given, else at the file's position. False, with
/// errno set, when the system refuses.
bool writeAll(HostCalls& calls, int fd, std::string_view bytes,
              std::optional<off_t> offset = std::nullopt);

/// Reads the file from its position to its end through `calls` into
/// `bytes`, again after a signal. False, with errno set, when the system
/// refuses; `bytes` then holds what was read.
bool readAll(HostCalls& calls, int fd, std::string& bytes);

/// Syncs the directory that holds `path` (the one named before its last
/// "/", or the working directory), so that a name just made there lasts.
/// 0, or the errno of the call that failed.
int syncParentDirectory(HostCalls& calls, const std::string& path);

/// What makeDirectories did: error is 0, or the errno of the call that
/// failed, and failedAt the directory it failed on.
struct DirectoriesMade {
  int error = 0;
  std::string failedAt;
  bool ok() const { return error == 0; }
};

/// Makes the directory `path` and every missing one above it, with `mode`
/// less the umask, or with `mode` itself when `exactMode`; directories that
/// exist keep theirs. Each new name is synced in its parent before this
/// returns, so a power cut never leaves a directory reachable nowhere.
DirectoriesMade makeDirectories(HostCalls& calls, std::string path, mode_t mode,
                                bool exactMode = false);

/// The system's own calls, for the program.
HostCalls& systemHostCalls();

}  // namespace diskette
