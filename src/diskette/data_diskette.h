// Drive A: and its data diskette: flat files without extensions, named
// "A:" + name in code page 437 ("A:KURZ", "A:MÄRZ"). Up to three files are
// open at once under the file numbers 1 to 3 (the month journal is always
// 1). Two kinds of file:
//  - sequential text files, mode 'I' (read) or 'O' (write: the file is
//    created anew; the old contents stay until the file is closed with
//    closeFile or closeAllFiles, which put the new contents in place in one
//    step; abandonAllFiles drops them). Lines end in CR LF.
//  - record files of 128-byte records, numbered from 1, read and written
//    whole; opening a missing one to write creates it empty, and a record
//    beyond the end reads as zero bytes. A length that is no whole number
//    of records (an append cut short by a power cut) is no failure: the
//    last record reads with its missing bytes as zero, and byteCount tells
//    the length. saveRecords replaces a whole record file in one step.
// Files closed together (closeTogether) change as one, even at a power
// cut: their commit record "A:KOSTEN.NEU" (diskette/commit_record.h) holds
// every new file while they take their places. While a whole record is on
// the drive, a file it holds reads as its new contents (readers leave the
// record alone); the next operation that changes the drive puts the files
// in place and removes the record, or removes one cut short, which saved
// nothing.
// Every failure throws base::DeviceError: 71 drive not ready (the directory for
// drive A: is missing or unreachable), 70 write-protected (a read-only file
// system or a refused permission), 53 file not found, 64 bad file name,
// 52/54/55 for a wrong file number, mode or a number already open, 62 input
// past the end, 61 diskette full, 57 any other input/output failure.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diskette {

inline constexpr std::size_t kRecordSize = 128;
using Record = std::array<std::uint8_t, kRecordSize>;

enum class RecordAccess {
  kReadWrite,
  /// An existing file is opened for reading only, so a write-protected
  /// diskette can be read. A missing file reads as an empty file and
  /// nothing is created: looking at a month leaves the drive as it was.
  kReadOnly,
  /// An existing file is opened for reading only; a missing one throws 53
  /// and nothing is created (for commands that must leave the drive as it
  /// is).
  kReadExisting,
};

class DataDiskette {
 public:
  virtual ~DataDiskette() = default;

  /// `mode` is 'I' or 'O'. Opening a missing file for reading throws 53.
  virtual void openSequential(int fileNumber, char mode,
                              std::string_view name) = 0;
  virtual void openRecordFile(
      int fileNumber, std::string_view name,
      RecordAccess access = RecordAccess::kReadWrite) = 0;

  /// The next line of a sequential input file without its CR LF (a lone LF
  /// also ends a line; a 1Ah byte after the last line ends the file).
  /// Throws 62 when no line is left.
  virtual std::string readTextLine(int fileNumber) = 0;
  /// The general item reading of the old runtime: leading blanks are
  /// skipped; a text item ends at a comma or the line end, or when it begins
  /// with a double quote, at the closing one. Used for number items.
  virtual std::string readItem(int fileNumber) = 0;
  /// True when a sequential input file has no further item.
  virtual bool atEnd(int fileNumber) = 0;
  /// Appends the text and CR LF to a sequential output file.
  virtual void writeTextLine(int fileNumber, std::string_view text) = 0;

  /// Record numbers count from 1.
  virtual Record readRecord(int fileNumber, long recordNumber) = 0;
  virtual void writeRecord(int fileNumber, long recordNumber,
                           const Record& record) = 0;
  /// How many records the file holds: its size in bytes divided by 128,
  /// rounded up.
  virtual long recordCount(int fileNumber) = 0;
  /// The record file's size in bytes; 0 for a missing file read as empty.
  virtual long byteCount(int fileNumber) = 0;
  /// Puts every record written so far onto the disk (fsync) before it
  /// returns, so a power cut keeps them.
  virtual void flushToDisk(int fileNumber) = 0;

  /// Closes one file; an output file's new contents take the old one's
  /// place in one step. Closing a number that is not open does nothing.
  virtual void closeFile(int fileNumber) = 0;
  /// Closes several files as one save: a reader finds every output file
  /// among them old or every one new, whenever the save is cut off or
  /// fails. They are written and on the disk first, then their commit
  /// record "A:KOSTEN.NEU" is (which makes the save done); then they take
  /// their places in the order given and the record goes. A failure before
  /// the record is in place leaves every old file; a failure after it
  /// still throws, and the record stands for the new files until the next
  /// change of the drive puts them in place. One output file alone is
  /// closeFile.
  virtual void closeTogether(std::initializer_list<int> fileNumbers) = 0;
  /// closeFile for every open file.
  virtual void closeAllFiles() = 0;
  /// Closes every file after a failure: sequential output not yet closed
  /// is dropped and the old file stays as it was. Never throws.
  virtual void abandonAllFiles() noexcept = 0;
  /// Closes all files and forgets what was read of the drive, so that a
  /// changed diskette is read afresh.
  virtual void resetDiskette() = 0;
  /// The file becomes exactly these records in one step: they are written
  /// to a temporary file in the same place, put on the disk, and then put
  /// in place of the old file, so a failure leaves the old file (or no
  /// file) as it was. No file number is used; a file open under this name
  /// throws 55 and nothing is written.
  virtual void saveRecords(std::string_view name,
                           const std::vector<Record>& records) = 0;
  /// Appends `bytes` at the end of the file (created empty, 0600, where it
  /// is missing) in one write; the bytes are on the disk when this
  /// returns, and a new file's name in its directory too. No file number
  /// is used; a power cut may leave only the first of the bytes. For the
  /// change log.
  virtual void appendToFile(std::string_view name, std::string_view bytes) = 0;
  /// Throws 53 when the file does not exist.
  virtual void deleteFile(std::string_view name) = 0;
  /// Takes the file off the diskette without destroying it: where the
  /// drive keeps deleted files it moves into a new folder there, and each
  /// of `copiedAlong` that is on the diskette is copied beside it (those
  /// stay on the diskette); a drive that keeps nothing deletes it as
  /// deleteFile does. Throws 53 when the file does not exist; a failure
  /// leaves the file on the diskette.
  virtual void deleteKeeping(
      std::string_view name,
      const std::vector<std::string_view>& copiedAlong) = 0;

  /// Notes kept beside the drive, never on the diskette: what a dialogue
  /// must still know after a run was cut off, whatever diskette is put in
  /// then (a change to a fresh diskette not yet finished). A note belongs
  /// to this drive, stays when the diskette is changed and is not counted
  /// among the diskette's files. `name` is letters, digits and "-", at
  /// most 32 of them (64 bad file name otherwise). A drive that keeps no
  /// notes, as every drive whose class says nothing else, writes nothing
  /// and finds none. Failures throw 57 with the host's reason.
  ///
  /// The note becomes `bytes` in one step and is on the disk when this
  /// returns; after a failure the note is the earlier one (or none) or
  /// this one, each whole.
  virtual void writeNote(std::string_view name, std::string_view bytes) {
    (void)name;
    (void)bytes;
  }
  /// The note's bytes; nullopt when there is none.
  virtual std::optional<std::string> readNote(std::string_view name) {
    (void)name;
    return std::nullopt;
  }
  /// The note is gone, on the disk too, when this returns; a note that is
  /// not there is no failure.
  virtual void removeNote(std::string_view name) { (void)name; }

  /// Makes the folder the next deleteKeeping keeps its files in, now,
  /// and returns its name ("2026-03-31_17-05-09"), so that the change log
  /// can name it before the deletion. The next deleteKeeping uses it; a
  /// deletion that fails takes it back. "" on a drive that keeps nothing.
  virtual std::string prepareKeptFolder() { return {}; }

  /// Keeps a copy of the file as it is now, byte for byte, where the drive
  /// keeps deleted files (a new folder there, as deleteKeeping makes); the
  /// file stays on the diskette and may be open, and the copy holds what
  /// was written to it so far. The copy is on the disk when this returns.
  /// A drive that keeps nothing copies nothing. Throws 53 when the file
  /// does not exist; a failure leaves the file as it was.
  virtual void keepCopy(std::string_view name) = 0;
};

}  // namespace diskette
