// What the host diskette asks of its directory, apart from the files it
// opens: which entry stands for a disk name, what an entry is (without
// following a link), the names of the temporary files of saves, whether
// the directory is one of the kernel's. Failures throw base::DeviceError
// with the code of the host's errno (fileErrorCode).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

namespace diskette {

[[noreturn]] void throwHost(int hostError, const std::string& what);
/// kDamagedFile, naming `diskName` (code page 437).
[[noreturn]] void throwDamaged(const std::string& diskName,
                               const std::string& why);

/// A directory of the kernel's own objects (/proc, /sys): no diskette.
bool isPseudoFileSystem(int directoryFd);

/// What the entry is, a link as a link; nullopt when there is none.
std::optional<struct stat> entryStatus(int directoryFd,
                                       const std::string& entry);

/// The entry that stands for `diskName`, when there is one: its UTF-8
/// spelling, else the best match of host_names (ties to the smallest).
std::optional<std::string> findEntry(int directoryFd,
                                     const std::string& diskName);

/// A fresh name for a temporary file of a save of `hostName`
/// (".NAME.TAG.kbtmp", TAG random); O_EXCL decides whether it is free.
std::string temporaryName(const std::string& hostName);
/// Whether `entry` is a temporary file of a save of `hostName`: today's
/// form or the fixed ".NAME.kbtmp" of earlier versions.
bool isTemporaryOf(std::string_view entry, const std::string& hostName);

/// Calls `visit` with the name of every entry of the directory.
template <typename Visit>
void forEachEntry(int directoryFd, Visit&& visit) {
  int scanFd = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scanFd < 0) return;
  DIR* scan = ::fdopendir(scanFd);
  if (scan == nullptr) {
    ::close(scanFd);
    return;
  }
  while (const dirent* entry = ::readdir(scan)) {
    visit(std::string_view(entry->d_name));
  }
  ::closedir(scan);
}

}  // namespace diskette
