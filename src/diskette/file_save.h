// A save of one file of the drive: the new bytes go into a temporary file
// beside the old one, created exclusively under a fresh name, and take
// the old file's place only when the save is committed, so a save cut off
// anywhere before leaves the old file as it was. What an earlier save of
// the same file left when it was cut off is removed as the next one
// begins. A save keeps the spelling and the permissions of the file it
// replaces; a new file is 0600. A save that is dropped before it was put
// in place removes its temporary file. Failures throw base::DeviceError
// with the code of the host's errno (fileErrorCode).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diskette/fd.h"
#include "diskette/host_calls.h"

namespace diskette {

class FileSave {
 public:
  /// Begins the save of `diskName` (code page 437) in the directory open
  /// as `directory`, which the save keeps until it is put in place.
  /// `entry` is the directory entry that stands for the file now, if any:
  /// one that is no plain file is a damaged file, one marked read-only is
  /// write-protected, though the rename would replace it. Every change to
  /// the drive goes through `calls`, which must outlive the save.
  static FileSave begin(HostCalls& calls, Fd directory,
                        const std::optional<std::string>& entry,
                        const std::string& diskName);

  FileSave(FileSave&& other) noexcept;
  FileSave& operator=(FileSave&& other) noexcept;
  ~FileSave() { discard(); }

  /// The directory entry the file is put in place as.
  const std::string& hostName() const { return hostName_; }

  /// Adds `bytes` to the file; they reach the temporary file in blocks,
  /// the last when the save is committed.
  void append(std::string_view bytes);

  /// The directory the file is saved in (the save's own descriptor).
  int directoryFd() const { return directory_.get(); }

  /// Writes what is pending, gives the file the old one's permissions and
  /// puts it on the disk, so that a save of several files can record them
  /// as done before the first takes its place. Once is enough: commit
  /// finishes only a save that is not finished yet.
  void finish();

  /// Puts `saves` in place: every one written and on the disk first, then
  /// each renamed over its old file in the given order, then the directory
  /// entries on the disk. Until its rename an old file is untouched; a
  /// failure removes the temporary files not yet in place.
  static void commit(std::vector<FileSave> saves);

 private:
  FileSave(HostCalls& calls, Fd directory, std::string hostName);

  void removeLeftovers();
  void createTemporary();
  void writePending();
  // Removes the temporary file unless it was put in place.
  void discard() noexcept;

  HostCalls* calls_;
  Fd directory_;
  std::string hostName_;
  std::string temporaryName_;
  Fd file_;
  std::string pending_;
  std::optional<unsigned> oldPermissions_;
  bool finished_ = false;
  bool placed_ = false;
};

}  // namespace diskette
