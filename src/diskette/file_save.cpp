/*
 * Replaces drive files by way of temporary files in the same directory. A save begins by checking
 * the old entry, clearing leftovers and creating its temporary; appended bytes gather in memory
 * and go out in blocks. Committing finishes every save, renames them in order, then syncs their
 * directories. Finishing closes the file, so all bytes must be appended before it.
 */
#include "diskette/file_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/device_error.h"
#include "diskette/drive_directory.h"
#include "diskette/host_names.h"

namespace diskette {
namespace {

// Bytes are gathered and written in blocks of this size.
constexpr std::size_t kWriteBlock = 1 << 16;
// Fresh names tried before a save gives up; each is taken only by chance.
constexpr int kMostAttempts = 9;

}  // namespace

FileSave::FileSave(HostCalls& calls, Fd directory, std::string hostName)
    : calls_(&calls),
      directory_(std::move(directory)),
      hostName_(std::move(hostName)) {}

// Moving empties the source's descriptors, so its destructor finds no directory and unlinks
// nothing.
FileSave::FileSave(FileSave&& other) noexcept = default;

FileSave& FileSave::operator=(FileSave&& other) noexcept {
  if (this != &other) {
    // The temporary of the save being overwritten must go while its name and directory are still
    // known.
    discard();
    calls_ = other.calls_;
    directory_ = std::move(other.directory_);
    hostName_ = std::move(other.hostName_);
    temporaryName_ = std::move(other.temporaryName_);
    file_ = std::move(other.file_);
    pending_ = std::move(other.pending_);
    oldPermissions_ = other.oldPermissions_;
    finished_ = other.finished_;
    placed_ = other.placed_;
  }
  return *this;
}

FileSave FileSave::begin(HostCalls& calls, Fd directory,
                         const std::optional<std::string>& entry,
                         const std::string& diskName) {
  FileSave save(calls, std::move(directory),
                entry.value_or(hostSpelling(diskName)));
  // An entry that has vanished since it was looked up is saved as a new file, under the spelling
  // it had.
  if (std::optional<EntryStatus> st =
          entry ? entryStatus(save.directory_.get(), *entry) : std::nullopt) {
    // The rename would put the save in a link's place, but a link, a
    // directory or a device there is not the program's file to replace.
    if (!st->plainFile) throwDamaged(diskName, "not a plain file");
    // A rename needs write permission on the directory only, so the file's own is asked for here,
    // with the effective user's rights.
    if (::faccessat(save.directory_.get(), entry->c_str(), W_OK, AT_EACCESS) !=
        0) {
      throwHost(errno, *entry);
    }
    save.oldPermissions_ = st->permissions;
  }
  save.removeLeftovers();
  save.createTemporary();
  return save;
}

void FileSave::removeLeftovers() {
  // Names are collected first, so the directory does not change while it is being listed.
  std::vector<std::string> leftovers;
  forEachEntry(directory_.get(), [&](std::string_view name) {
    if (isTemporaryOf(name, hostName_)) leftovers.emplace_back(name);
  });
  for (const std::string& name : leftovers) {
    calls_->removeAt(directory_.get(), name.c_str());
  }
}

// Created anew under a name nobody could have planted a link at.
void FileSave::createTemporary() {
  for (int attempt = 1; !file_.valid(); ++attempt) {
    temporaryName_ = temporaryName(hostName_);
    int fd = calls_->openAt(
        directory_.get(), temporaryName_.c_str(),
        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kNewFileMode);
    if (fd < 0 && (errno != EEXIST || attempt == kMostAttempts)) {
      throwHost(errno, temporaryName_);
    }
    file_ = Fd(fd);
  }
}

void FileSave::append(std::string_view bytes) {
  pending_.append(bytes);
  // The whole buffer goes out at once: 65,530 pending bytes plus 10 more make 65,540, all written
  // together.
  if (pending_.size() >= kWriteBlock) writePending();
}

void FileSave::writePending() {
  if (!writeAll(*calls_, file_.get(), pending_)) {
    throwHost(errno, temporaryName_);
  }
  pending_.clear();
}

void FileSave::finish() {
  if (finished_) return;
  writePending();
  // The mode is set before the sync and the rename, so the file never stands under its final name
  // with the wrong permissions.
  if (oldPermissions_ &&
      calls_->changeMode(file_.get(), *oldPermissions_) != 0) {
    throwHost(errno, temporaryName_);
  }
  if (calls_->syncFile(file_.get()) != 0) throwHost(errno, temporaryName_);
  file_.reset();
  finished_ = true;
}

void FileSave::commit(std::vector<FileSave> saves) {
  std::size_t placed = 0;
  try {
    // Finishing all saves first means that a full disk shows up before any old file is replaced.
    for (FileSave& save : saves) save.finish();
    for (; placed < saves.size(); ++placed) {
      FileSave& save = saves[placed];
      if (save.calls_->renameAt(
              save.directory_.get(), save.temporaryName_.c_str(),
              save.directory_.get(), save.hostName_.c_str()) != 0) {
        throwHost(errno, save.hostName_);
      }
      save.placed_ = true;
    }
  } catch (const base::DeviceError&) {
    // If the second of three renames fails, placed is 1: saves 1 and 2 lose their temporaries, and
    // the first file stays replaced.
    for (std::size_t i = placed; i < saves.size(); ++i) saves[i].discard();
    throw;
  }
  // Everything in the directory is made to last a power cut.
  for (FileSave& save : saves) {
    if (save.calls_->syncDirectory(save.directory_.get()) != 0) {
      throwHost(errno, save.hostName_);
    }
  }
}

void FileSave::discard() noexcept {
  file_.reset();
  // The directory is closed last because the unlink needs it; a placed save no longer has a
  // temporary to remove.
  if (!placed_ && directory_.valid() && !temporaryName_.empty()) {
    ::unlinkat(directory_.get(), temporaryName_.c_str(), 0);
  }
  directory_.reset();
}

}  // namespace diskette
