// Drive A: as a directory of the host. Host names are the UTF-8 spelling of
// the diskette's names ("MÄRZ"); an existing file is also found under its
// raw code page 437 spelling, case-insensitively, and under its first eight
// characters ("SEPTEMBE"), so a copy of an old data diskette works as it
// is. Record files are read through a buffer, not a system call a record.
//
// Only plain files of the drive's own are opened: a symbolic link, a
// directory, a FIFO or a device where a file should be, and a record file
// with a second name (a hard link) opened for writing, throw kDamagedFile
// naming the file and are left as they are. Saves go through temporary
// files with fresh names, created exclusively; what a cut-off save left is
// removed by the next save of that file. Files the program creates are
// 0600; a saved file keeps its mode. After a file was created or renamed,
// the directory is synced too. A directory on one of the kernel's pseudo
// file systems (/proc) is no diskette: not ready (71).
//
// The commit record of files closed together is the host file
// "KOSTEN.NEU" beside them; anything but a plain file under that name is
// no record and is left alone. The operations that change the drive
// (output, a record file opened to write, saving, deleting) finish a
// record first; holdDrive does not, so that holding the drive writes
// nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/local_time.h"
#include "diskette/data_diskette.h"
#include "diskette/drive_notes.h"
#include "diskette/host_calls.h"

namespace diskette {

class HostDiskette final : public DataDiskette {
 public:
  /// Nothing is touched until the first operation; a directory that is
  /// missing then is a drive that is not ready (71). Every change to the
  /// drive's files goes through `calls`, which must outlive the diskette.
  explicit HostDiskette(std::string directory,
                        HostCalls& calls = systemHostCalls());
  /// Closes what is open; a file opened for output and not closed keeps
  /// its old contents (as abandonAllFiles).
  ~HostDiskette() override;

  /// From now on the drive is held against another program that would
  /// write it: the directory in use is locked (DriveLock), and each time
  /// the directory is opened again the lock moves with it, so another
  /// diskette moved into place or a file system mounted over the path is
  /// locked before it is used. An operation on a directory that another
  /// program holds throws kDriveInUse and touches nothing. Returns false
  /// when another program holds the directory there now; a missing
  /// directory is locked when it is first used. A diskette that only
  /// reads need not hold the drive, and is not kept off a held one.
  bool holdDrive();

  /// From now on deleteKeeping keeps deleted files in folders below
  /// `directory` (KeptFolder), named after `clock`'s time, and keepCopy
  /// its copies; without this deleteKeeping deletes and keepCopy keeps
  /// nothing.
  void keepDeletedFilesIn(
      std::string directory,
      std::function<base::LocalTime()> clock = base::systemLocalTime);

  void openSequential(int fileNumber, char mode,
                      std::string_view name) override;
  void openRecordFile(int fileNumber, std::string_view name,
                      RecordAccess access) override;
  std::string readTextLine(int fileNumber) override;
  std::string readItem(int fileNumber) override;
  bool atEnd(int fileNumber) override;
  void writeTextLine(int fileNumber, std::string_view text) override;
  Record readRecord(int fileNumber, long recordNumber) override;
  void writeRecord(int fileNumber, long recordNumber,
                   const Record& record) override;
  long recordCount(int fileNumber) override;
  long byteCount(int fileNumber) override;
  void flushToDisk(int fileNumber) override;
  void closeFile(int fileNumber) override;
  void closeTogether(std::initializer_list<int> fileNumbers) override;
  void closeAllFiles() override;
  void abandonAllFiles() noexcept override;
  void resetDiskette() override;
  void saveRecords(std::string_view name,
                   const std::vector<Record>& records) override;
  void appendToFile(std::string_view name, std::string_view bytes) override;
  void deleteFile(std::string_view name) override;
  void deleteKeeping(std::string_view name,
                     const std::vector<std::string_view>& copiedAlong) override;
  /// Without keepDeletedFilesIn, "" and nothing is made. A folder prepared
  /// before and not used yet is taken back first.
  std::string prepareKeptFolder() override;
  void keepCopy(std::string_view name) override;

  /// From now on notes are kept in `directory` (DriveNotes); without this
  /// the drive keeps no notes: writeNote does nothing and readNote finds
  /// none.
  void keepNotesIn(std::string directory) {
    notes_.keepIn(std::move(directory));
  }
  void writeNote(std::string_view name, std::string_view bytes) override {
    notes_.write(name, bytes);
  }
  std::optional<std::string> readNote(std::string_view name) override {
    return notes_.read(name);
  }
  void removeNote(std::string_view name) override { notes_.remove(name); }

  const std::string& directory() const { return directory_; }

 private:
  struct Impl;
  std::string directory_;
  std::unique_ptr<Impl> impl_;
  DriveNotes notes_;
};

}  // namespace diskette
