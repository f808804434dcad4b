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

int HostCalls::syncDirectory(int fd) { return ::fsync(fd); }

int HostCalls::changeMode(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int HostCalls::renameAt(int fromDirectoryFd, const char* from,
                        int toDirectoryFd, const char* to) {
  return ::renameat(fromDirectoryFd, from, toDirectoryFd, to);
}

int HostCalls::removeAt(int directoryFd, const char* name) {
  return ::unlinkat(directoryFd, name, 0);
}

bool writeAll(HostCalls& calls, int fd, std::string_view bytes,
              std::optional<off_t> offset) {
  while (!bytes.empty()) {
    ssize_t put = offset
                      ? calls.writeAt(fd, bytes.data(), bytes.size(), *offset)
                      : calls.write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
    if (offset) *offset += put;
  }
  return true;
}

HostCalls& systemHostCalls() {
  static HostCalls calls;
  return calls;
}

}  // namespace diskette
