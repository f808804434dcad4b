/*
 * Stores small named byte strings as files in one host folder, each file name ending in a digest
 * of the drive's path. Writing, reading and removing all check the note name first, then do
 * nothing if no folder is set. Otherwise each call opens the folder anew and works relative to
 * that descriptor, so no descriptor stays open between calls. A write makes the folder if needed,
 * while reading and removing take a missing folder as a missing note.
 */
#include "diskette/drive_notes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/device_error.h"
#include "diskette/drive_directory.h"
#include "diskette/fd.h"

namespace diskette {
namespace {

constexpr std::size_t kMostNameLength = 32;
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kNoteMode = 0600;
// Temporary names are random; this many taken in a row is no accident.
constexpr int kMostNameAttempts = 8;

// Not the drive's failure: the drive's codes (full, write-protected)
// would send the operator to the diskette, so the reason goes in the text.
[[noreturn]] void throwNote(int hostError, const std::string& what) {
  throw base::DeviceError(base::ErrorCode::kDeviceIoError,
                          what + ": " + std::strerror(hostError));
}

// FNV-1a, 64 bits: stable across builds and machines, unlike std::hash,
// so a note written by one version is found by the next.
std::string digestOf(std::string_view text) {
  // Empty text leaves the start value as it is, so its digest is "cbf29ce484222325".
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (char c : text) {
    // Where char is signed, a byte above 0x7f would sign-extend and flip the upper bits too; the
    // cast gives UTF-8 paths the same digest on every machine.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  std::string hex(16, '0');
  // Digits are filled from the right, lowest four bits first, so leading zeros stay and the length
  // is always 16: 0x2f becomes fourteen zeros and "2f".
  for (int i = 15; i >= 0; --i, hash >>= 4) {
    hex[static_cast<std::size_t>(i)] = "0123456789abcdef"[hash & 0xf];
  }
  return hex;
}

void syncParentOf(HostCalls& calls, const std::string& path) {
  // "notes" has the parent ".", "/notes" has "/", and "/a/notes" has "/a".
  std::size_t slash = path.find_last_of('/');
  std::string parent = slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : path.substr(0, slash);
  Fd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) throwNote(errno, parent);
  if (calls.syncDirectory(dir.get()) != 0) throwNote(errno, parent);
}

// Makes `path` and its missing parents; a folder made is synced into its
// parent before anything is put in it. Folders that exist keep their mode.
void makeFolders(HostCalls& calls, const std::string& path) {
  // With only "/a" present, "/a/b/c" fails here with ENOENT; the recursion makes "/a/b" and syncs
  // "/a", then the second mkdir makes "c" and syncs "/a/b".
  if (::mkdir(path.c_str(), kFolderMode) == 0) return syncParentOf(calls, path);
  // A plain file of that name gives EEXIST too; the O_DIRECTORY open in write then reports it.
  if (errno == EEXIST) return;
  if (errno != ENOENT) throwNote(errno, path);
  std::size_t slash = path.find_last_of('/');
  // No parent is left to make, so the recursion ends here.
  if (slash == std::string::npos || slash == 0) throwNote(ENOENT, path);
  makeFolders(calls, path.substr(0, slash));
  if (::mkdir(path.c_str(), kFolderMode) == 0) return syncParentOf(calls, path);
  // Another process may have made the folder since the first attempt, which is just as good.
  if (errno != EEXIST) throwNote(errno, path);
}

}  // namespace

// With neither "." nor "/" allowed, a name cannot lead out of the folder, and the first dot of an
// entry always ends the name. An entry is at most 32 + 1 + 16 = 49 bytes long.
bool isNoteName(std::string_view name) {
  if (name.empty() || name.size() > kMostNameLength) return false;
  for (char c : name) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '-') return false;
  }
  return true;
}

DriveNotes::DriveNotes(const std::string& drivePath, HostCalls& calls)
    : digest_(digestOf(drivePath)), calls_(&calls) {}

std::string DriveNotes::entryOf(std::string_view name) const {
  if (!isNoteName(name)) {
    throw base::DeviceError(base::ErrorCode::kBadFileName,
                            "note " + std::string(name));
  }
  return std::string(name) + "." + digest_;
}

void DriveNotes::write(std::string_view name, std::string_view bytes) {
  // Checked before the folder is, so a bad name throws even when no notes are kept.
  const std::string entry = entryOf(name);
  if (folder_.empty()) return;
  makeFolders(*calls_, folder_);
  Fd dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) throwNote(errno, folder_);
  // The match is on the whole entry, digest included, so temporaries of other notes and other
  // drives stay. A failed removal is ignored: the new temporary has a tag of its own.
  forEachEntry(dir.get(), [&](std::string_view found) {
    if (isTemporaryOf(found, entry)) {
      calls_->removeAt(dir.get(), std::string(found).c_str());
    }
  });
  std::string temp;
  Fd file;
  for (int attempt = 1; !file.valid(); ++attempt) {
    temp = temporaryName(entry);
    file = Fd(calls_->openAt(
        dir.get(), temp.c_str(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNoteMode));
    // Only a taken name is worth another try; any other error, or the eighth taken name, ends the
    // write.
    if (!file.valid() && (errno != EEXIST || attempt == kMostNameAttempts)) {
      throwNote(errno, folder_ + "/" + temp);
    }
  }
  // The first error is kept here because the close and the unlink below may change errno.
  int error = 0;
  if (!writeAll(*calls_, file.get(), bytes) ||
      calls_->syncFile(file.get()) != 0) {
    error = errno;
  }
  file.reset();
  // The rename comes only after a successful sync; otherwise a power cut could leave the note's
  // name on incomplete bytes.
  if (error == 0 && calls_->renameAt(dir.get(), temp.c_str(), dir.get(),
                                     entry.c_str()) != 0) {
    error = errno;
  }
  // The old note is still in place at this point, so only the temporary has to go.
  if (error != 0) {
    ::unlinkat(dir.get(), temp.c_str(), 0);
    throwNote(error, folder_ + "/" + entry);
  }
  if (calls_->syncDirectory(dir.get()) != 0) throwNote(errno, folder_);
}

std::optional<std::string> DriveNotes::read(std::string_view name) {
  const std::string entry = entryOf(name);
  if (folder_.empty()) return std::nullopt;
  Fd dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid() && errno == ENOENT) return std::nullopt;
  if (!dir.valid()) throwNote(errno, folder_);
  const std::string path = folder_ + "/" + entry;
  // A link is not followed and a FIFO does not block: neither is a note.
  Fd file(calls_->openAt(dir.get(), entry.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
  // A missing note gives nullopt, while an empty one gives an empty string.
  if (!file.valid() && errno == ENOENT) return std::nullopt;
  if (!file.valid()) throwNote(errno, path);
  struct stat st;
  // The open descriptor is examined, not the name, so the file checked is the one that is read.
  if (::fstat(file.get(), &st) != 0) throwNote(errno, path);
  if (!S_ISREG(st.st_mode)) {
    throw base::DeviceError(base::ErrorCode::kDeviceIoError,
                            path + ": not a plain file");
  }
  std::string bytes;
  if (!readAll(*calls_, file.get(), bytes)) throwNote(errno, path);
  return bytes;
}

void DriveNotes::remove(std::string_view name) {
  const std::string entry = entryOf(name);
  if (folder_.empty()) return;
  Fd dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid() && errno == ENOENT) return;
  if (!dir.valid()) throwNote(errno, folder_);
  if (calls_->removeAt(dir.get(), entry.c_str()) != 0) {
    // Removing a note that is not there counts as done, and there is no change to sync.
    if (errno == ENOENT) return;
    throwNote(errno, folder_ + "/" + entry);
  }
  if (calls_->syncDirectory(dir.get()) != 0) throwNote(errno, folder_);
}

}  // namespace diskette
