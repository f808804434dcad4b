#include "diskette/drive_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/device_error.h"
#include "diskette/host_names.h"

namespace diskette {

[[noreturn]] void throwHost(int hostError, const std::string& what) {
  throw base::DeviceError(fileErrorCode(hostError),
                          what + ": " + std::strerror(hostError));
}

[[noreturn]] void throwDamaged(const std::string& diskName,
                               const std::string& why) {
  throw base::DeviceError(base::ErrorCode::kDamagedFile,
                          hostSpelling(diskName) + ": " + why, diskName);
}

bool isPseudoFileSystem(int directoryFd) {
  struct statfs fs;
  if (::fstatfs(directoryFd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case NSFS_MAGIC:
    case SELINUX_MAGIC:
    case BINFMTFS_MAGIC:
      return true;
    default:
      return false;
  }
}

std::optional<EntryStatus> entryStatus(int dirFd, const std::string& entry) {
  struct stat st;
  if (::fstatat(dirFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    return EntryStatus{S_ISREG(st.st_mode), st.st_mode & 07777u};
  }
  if (errno == ENOENT) return std::nullopt;
  throwHost(errno, entry);
}

void forEachEntry(int dirFd,
                  const std::function<void(std::string_view)>& visit) {
  int scanFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

namespace {

constexpr std::string_view kTempSuffix = ".kbtmp";

// A name no other save can have chosen: the host's random bytes, spelled
// in letters.
std::string uniqueTag() {
  unsigned char random[8] = {};
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) !=
      static_cast<ssize_t>(sizeof random)) {
    // Early at boot: the clock and the process still make a fresh name,
    // and O_EXCL refuses one that is taken.
    unsigned long seed = static_cast<unsigned long>(::time(nullptr)) ^
                         static_cast<unsigned long>(::getpid()) << 16;
    for (unsigned char& b : random) b = static_cast<unsigned char>(seed >>= 3);
  }
  std::string tag;
  for (unsigned char b : random)
    tag += "abcdefghijklmnopqrstuvwxyz012345"[b % 32];
  return tag;
}

}  // namespace

std::string temporaryName(const std::string& hostName) {
  return "." + hostName + "." + uniqueTag() + std::string(kTempSuffix);
}

bool isTemporaryOf(std::string_view entry, const std::string& hostName) {
  std::string front = "." + hostName;
  if (!entry.starts_with(front) || !entry.ends_with(kTempSuffix)) {
    return false;
  }
  std::string_view middle = entry.substr(
      front.size(), entry.size() - front.size() - kTempSuffix.size());
  return middle.empty() || (middle.size() > 1 && middle[0] == '.' &&
                            middle.find('.', 1) == std::string_view::npos);
}

std::optional<std::string> findEntry(int dirFd, const std::string& diskName) {
  std::string spelled = hostSpelling(diskName);
  struct stat st;
  // A link is found as what it is, so it is never followed.
  if (::fstatat(dirFd, spelled.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    return spelled;
  }
  if (errno == ENAMETOOLONG) throwHost(errno, spelled);
  // A directory that cannot be searched is a drive that cannot be read.
  if (errno != ENOENT) {
    throw base::DeviceError(base::ErrorCode::kDriveNotReady,
                            spelled + ": " + std::strerror(errno));
  }
  std::optional<std::string> best;
  NameMatch bestMatch = NameMatch::kNone;
  forEachEntry(dirFd, [&](std::string_view name) {
    if (name.empty() || name[0] == '.') return;
    NameMatch match = matchHostName(name, diskName);
    // Ties go to the smallest name, so the choice never depends on the
    // order the host lists its entries in.
    if (match > bestMatch ||
        (match == bestMatch && match != NameMatch::kNone && name < *best)) {
      bestMatch = match;
      best = std::string(name);
    }
  });
  return best;
}

}  // namespace diskette
