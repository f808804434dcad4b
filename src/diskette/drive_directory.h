// What the host diskette asks of its directory, apart from the files it
// opens: which entry stands for a disk name, what an entry is (without
// following a link), the names of the temporary files of saves, whether
// the directory is one of the kernel's. Directories are open descriptors.
// Failures throw base::DeviceError with the code of the host's errno
// (fileErrorCode). The host's own headers stay in the source, so that no
// folder that includes this one gets the file system with it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace diskette {

/// Files the program creates on the drive are the user's books: private.
inline constexpr unsigned kNewFileMode = 0600;

[[noreturn]] void throwHost(int hostError, const std::string& what);
/// kDamagedFile, naming `diskName` (code page 437).
[[noreturn]] void throwDamaged(const std::string& diskName,
                               const std::string& why);

/// A directory of the kernel's own objects (/proc, /sys): no diskette.
bool isPseudoFileSystem(int directoryFd);

/// What a directory entry is, a link seen as a link.
struct EntryStatus {
  bool plainFile = false;
  /// The permission bits of its mode (07777).
  unsigned permissions = 0;
};

/// What the entry is; nullopt when there is none.
std::optional<EntryStatus> entryStatus(int directoryFd,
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

/// Calls `visit` with the name of every entry of the directory; a
/// directory that cannot be read has none.
void forEachEntry(int directoryFd,
                  const std::function<void(std::string_view)>& visit);

}  // namespace diskette
