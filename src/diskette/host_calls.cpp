/*
 * Passes each file operation straight to the system through overridable methods, and builds on
 * them the loops and directory steps that need more than one call. The helpers take a HostCalls
 * reference and go through it, except for closing descriptors, so an override sees their reads,
 * writes, syncs and mkdirs. Failures travel as errno, which has to be read before another call can
 * change it.
 */
#include "diskette/host_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace diskette {

int HostCalls::openAt(int directoryFd, const char* name, int flags,
                      mode_t mode) {
  return ::openat(directoryFd, name, flags, mode);
}

ssize_t HostCalls::read(int fd, void* buffer, std::size_t size) {
  return ::read(fd, buffer, size);
}

ssize_t HostCalls::readAt(int fd, void* buffer, std::size_t size,
                          off_t offset) {
  // Leaves the descriptor's file position alone, unlike read.
  return ::pread(fd, buffer, size, offset);
}

ssize_t HostCalls::write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}

ssize_t HostCalls::writeAt(int fd, const void* data, std::size_t size,
                           off_t offset) {
  return ::pwrite(fd, data, size, offset);
}

int HostCalls::syncFile(int fd) { return ::fsync(fd); }

// Same system call as syncFile, but a separate method, so an override can fail one and not the
// other.
int HostCalls::syncDirectory(int fd) { return ::fsync(fd); }

int HostCalls::changeMode(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int HostCalls::renameAt(int fromDirectoryFd, const char* from,
                        int toDirectoryFd, const char* to) {
  return ::renameat(fromDirectoryFd, from, toDirectoryFd, to);
}

int HostCalls::removeAt(int directoryFd, const char* name) {
  // With flags 0 a directory is refused; removing one would take AT_REMOVEDIR.
  return ::unlinkat(directoryFd, name, 0);
}

int HostCalls::mkdirAt(int directoryFd, const char* name, mode_t mode) {
  return ::mkdirat(directoryFd, name, mode);
}

bool writeAll(HostCalls& calls, int fd, std::string_view bytes,
              std::optional<off_t> offset) {
  while (!bytes.empty()) {
    ssize_t put = offset
                      ? calls.writeAt(fd, bytes.data(), bytes.size(), *offset)
                      : calls.write(fd, bytes.data(), bytes.size());
    // Nothing was written, so the same bytes go again at the same offset.
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
    // Keeps the offset in step with the bytes left: if 6 of 10 bytes go out at 100, the last 4 go
    // to 106.
    if (offset) *offset += put;
  }
  return true;
}

bool readAll(HostCalls& calls, int fd, std::string& bytes) {
  char buffer[8192];
  for (;;) {
    ssize_t got = calls.read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    // Adds to what the caller already had in the string, which is not cleared first.
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The directory a name in `path` lives in.
std::string parentOf(const std::string& path) {
  // "a/b" gives "a", "/a" gives "/", and "a" gives ".".
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// 0, or the errno of what failed; the descriptor is closed either way.
int syncDirectoryAt(HostCalls& calls, const std::string& directory) {
  int fd = calls.openAt(AT_FDCWD, directory.c_str(), kDirectoryFlags, 0);
  if (fd < 0) return errno;
  // The errno is saved here because close may overwrite it.
  int error = calls.syncDirectory(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

int giveMode(HostCalls& calls, const std::string& directory, mode_t mode) {
  int fd = calls.openAt(AT_FDCWD, directory.c_str(), kDirectoryFlags, 0);
  if (fd < 0) return errno;
  int error = calls.changeMode(fd, mode) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

}  // namespace

int syncParentDirectory(HostCalls& calls, const std::string& path) {
  return syncDirectoryAt(calls, parentOf(path));
}

DirectoriesMade makeDirectories(HostCalls& calls, std::string path, mode_t mode,
                                bool exactMode) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return {ENOENT, path};
  if (calls.mkdirAt(AT_FDCWD, path.c_str(), mode) != 0) {
    if (errno == EEXIST) return {};
    if (errno != ENOENT) return {errno, path};
    std::string parent = parentOf(path);
    if (parent == path || parent == "." || parent == "/") {
      return {ENOENT, path};
    }
    // For a/b/c with only a present, this call makes b and syncs a; then c is tried again below.
    DirectoriesMade above = makeDirectories(calls, parent, mode, exactMode);
    if (!above.ok()) return above;
    if (calls.mkdirAt(AT_FDCWD, path.c_str(), mode) != 0) {
      // Something else made the directory since the first try, so its mode is left alone.
      if (errno == EEXIST) return {};
      return {errno, path};
    }
  }
  // Whatever the umask took away.
  if (int error = exactMode ? giveMode(calls, path, mode) : 0; error != 0) {
    return {error, path};
  }
  if (int error = syncParentDirectory(calls, path); error != 0) {
    // The sync is of the parent, so the parent is named as the failure.
    return {error, parentOf(path)};
  }
  return {};
}

HostCalls& systemHostCalls() {
  // Built on the first call and shared by every caller after that.
  static HostCalls calls;
  return calls;
}

}  // namespace diskette
