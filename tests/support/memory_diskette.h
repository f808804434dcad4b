// An in-memory drive A: for dialogue tests, with faults on demand: a drive
// that is not ready (71), a write-protected diskette (70), or any code at
// the n-th operation from now. It keeps the contract of the host diskette,
// which tests/diskette runs against both. File names are the diskette's code
// page 437 names without "A:" ("MÄRZ" is "M\x8ERZ"); contents are the exact
// bytes. A save of several files goes through its commit record
// "KOSTEN.NEU" as on the host: readers honour a whole one, the next change
// of the drive finishes it (diskette/commit_record.h).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "diskette/data_diskette.h"
#include "diskette/text_reader.h"

namespace support {

class MemoryDiskette : public diskette::DataDiskette {
 public:
  /// The files of the diskette in the drive, by code page 437 name.
  std::map<std::string, std::string> files;
  bool driveReady = true;
  bool writeProtected = false;
  /// Called by resetDiskette, e.g. to put another diskette in the drive.
  std::function<void()> onReset;
  /// Called right before a saved file takes its old one's place, with its
  /// name: a test looks at the drive between the files of one save, or
  /// stops the save there by throwing (as a kill would). A save of several
  /// files calls it first with "KOSTEN.NEU", before its record is placed.
  std::function<void(const std::string& name)> onReplace;
  /// Called as a record file is opened, with its name as given ("A:MAI"),
  /// before anything else: a test writes the drive there as a program
  /// beside the reader would.
  std::function<void(std::string_view name)> onOpenRecordFile;

  /// The `operations`-th operation from now (1 = the next one) throws
  /// `code` instead of doing its work.
  void failAt(int operations, int code);
  /// Operations done so far.
  int operationCount() const { return operations_; }
  /// File numbers open now.
  int openFileCount() const;
  /// Content of a file, or nullopt. `utf8Name` is converted ("MÄRZ").
  std::optional<std::string> file(std::string_view utf8Name) const;
  void setFile(std::string_view utf8Name, std::string bytes);

  void openSequential(int fileNumber, char mode,
                      std::string_view name) override;
  void openRecordFile(int fileNumber, std::string_view name,
                      diskette::RecordAccess access) override;
  std::string readTextLine(int fileNumber) override;
  std::string readItem(int fileNumber) override;
  bool atEnd(int fileNumber) override;
  void writeTextLine(int fileNumber, std::string_view text) override;
  diskette::Record readRecord(int fileNumber, long recordNumber) override;
  void writeRecord(int fileNumber, long recordNumber,
                   const diskette::Record& record) override;
  long recordCount(int fileNumber) override;
  long byteCount(int fileNumber) override;
  void flushToDisk(int fileNumber) override;
  void closeFile(int fileNumber) override;
  void closeTogether(std::initializer_list<int> fileNumbers) override;
  void closeAllFiles() override;
  void abandonAllFiles() noexcept override;
  void resetDiskette() override;
  void saveRecords(std::string_view name,
                   const std::vector<diskette::Record>& records) override;
  /// One write, on the disk when it returns (it settles the file's
  /// pending writes as flushToDisk does).
  void appendToFile(std::string_view name, std::string_view bytes) override;
  void deleteFile(std::string_view name) override;
  void deleteKeeping(std::string_view name,
                     const std::vector<std::string_view>& copiedAlong) override;
  void keepCopy(std::string_view name) override;

  /// The folders that deleteKeeping and keepCopy made, oldest first: file
  /// name to bytes.
  std::vector<std::map<std::string, std::string>> kept;
  /// Their names, beside them: "KEPT1", "KEPT2", ... by the order they
  /// were made in, the one prepareKeptFolder gave included.
  std::vector<std::string> keptNames;
  /// The name of the folder the next deleteKeeping fills, made now.
  std::string prepareKeptFolder() override;

  /// Notes by name. They are beside the drive, so they stay whatever
  /// diskette a test puts in, and only writing and removing one counts as
  /// an operation (a look at the notes moves no staged fault).
  std::map<std::string, std::string> notes;
  void writeNote(std::string_view name, std::string_view bytes) override;
  std::optional<std::string> readNote(std::string_view name) override;
  void removeNote(std::string_view name) override;

  /// Every state a power cut may leave now of the file `utf8Name`, as the
  /// host's disk keeps writes: a record written through a file number is
  /// on the disk only once flushToDisk of that file returned, and until
  /// then may or may not be there, in any selection of the writes since.
  /// So the file as it was at its last flush, the file as it is, and each
  /// selection in between (past 10 pending writes, only each one missing).
  /// A file set, saved whole or never written is the one state it holds;
  /// nullopt stands for no file.
  std::vector<std::optional<std::string>> powerCutStates(
      std::string_view utf8Name) const;

 private:
  enum class Kind { kClosed, kInput, kOutput, kRecord };
  struct OpenFile {
    Kind kind = Kind::kClosed;
    std::string name;
    std::optional<diskette::TextReader> reader;  // input
    std::string data;                            // output written so far
    bool readOnly = false;
    bool exists = true;  // a read-only view of a missing file
  };

  /// Counts the operation; throws the fault staged with failAt.
  void step();
  /// Throws 71 when the drive is not ready; only where the host diskette
  /// looks at the drive's directory (opening, saving, deleting).
  void checkDrive() const;
  void checkWritable() const;
  void checkFree(int fileNumber) const;
  /// The new contents a whole commit record on the drive holds for `key`.
  std::optional<std::string> committed(const std::string& key) const;
  /// Before the drive changes: puts the files of a whole commit record in
  /// place and removes any record (70 on a write-protected diskette).
  void finishCommit();
  static std::string fileName(std::string_view diskName);
  OpenFile& openSlot(int fileNumber, Kind kind);
  OpenFile& slot(int fileNumber, Kind kind);

  struct PendingWrite {
    std::size_t offset;
    std::string bytes;
  };
  /// A record file's writes since its last flush, over its bytes then.
  struct Unflushed {
    std::optional<std::string> flushed;
    std::vector<PendingWrite> writes;
  };
  /// The file takes new contents whole, as a save puts them on the disk.
  void settle(const std::string& name) { unflushed_.erase(name); }

  std::map<std::string, Unflushed> unflushed_;
  // The folder prepareKeptFolder named; empty when none is waiting.
  std::string preparedFolder_;
  int foldersMade_ = 0;
  std::string newFolderName();
  std::array<OpenFile, 3> open_;
  int operations_ = 0;
  int failAt_ = 0;
  int failCode_ = 0;
};

}  // namespace support
