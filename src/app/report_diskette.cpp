/*
 * Puts a reading-only layer over the data diskette, so that a report can read while another
 * program books. Calls that would write end in `refuseWriting`; the reading ones go on to
 * `drive_`, unless `empty_` or `held_` says that the file number is answered here. Record files
 * are opened through `openSettled`, which waits for a first record that stands still. The two cost
 * centre files are read whole by `takeCentres` and then served from memory. Closing a number
 * clears its mark, so it must be closed before it is opened again.
 */
#include "app/report_diskette.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/device_error.h"
#include "books/cost_centre_table.h"

namespace app {
namespace {

using diskette::RecordAccess;

// A `logic_error`, not a `DeviceError`: `withAccess` catches only the latter, so a write attempted
// here is not told to the user as a drive failure.
[[noreturn]] void refuseWriting(std::string_view what) {
  throw std::logic_error("a report command tried to " + std::string(what) +
                         " on drive A:");
}

// The first record of `name` as a fresh opening reads it; nullopt when the
// file is missing.
std::optional<diskette::Record> firstRecord(diskette::DataDiskette& drive,
                                            int fileNumber,
                                            std::string_view name) {
  try {
    drive.openRecordFile(fileNumber, name, RecordAccess::kReadExisting);
  } catch (const base::DeviceError& error) {
    if (error.code() == base::kFileNotFound) return std::nullopt;
    throw;
  }
  diskette::Record record = drive.readRecord(fileNumber, 1);
  // The number must be free again, since `openSettled` opens the same file under it next.
  drive.closeFile(fileNumber);
  return record;
}

}  // namespace

// Numbers outside 1 to 3 are never marked, so calls for them go on to `drive_`. A true result also
// proves that `fileNumber - 1` is a valid index, which `closeFile` relies on.
bool ReportDiskette::empty(int fileNumber) const {
  return fileNumber >= 1 && fileNumber <= 3 && empty_[fileNumber - 1];
}

// True leaves the file open in `drive_`; false means it is missing and nothing is open. Say the
// first record counts 12 bookings at the look and 13 after the opening: the file is closed and
// looked at again, and if both readings now give 13, it stays open. After `kLooks` tries without
// two equal readings the drive counts as in use.
bool ReportDiskette::openSettled(int fileNumber, std::string_view name) {
  for (int look = 0; look < kLooks; ++look) {
    // Each opening reads afresh: what the host diskette buffered of one
    // opening would only repeat itself.
    std::optional<diskette::Record> before =
        firstRecord(drive_, fileNumber, name);
    if (!before) return false;
    try {
      drive_.openRecordFile(fileNumber, name, RecordAccess::kReadExisting);
    } catch (const base::DeviceError& error) {
      // Gone since the look (a month deleted): the next look tells.
      if (error.code() == base::kFileNotFound) continue;
      throw;
    }
    // The same first record before the opening and after it: no header
    // was written meanwhile, so this one is whole, and the opening's size
    // covers every booking it counts (each was written before it).
    if (drive_.readRecord(fileNumber, 1) == *before) return true;
    drive_.closeFile(fileNumber);
  }
  throw base::DeviceError(base::kDriveInUse,
                          std::string(name) + " changes at every look",
                          std::string(name.substr(name.find(':') + 1)));
}

// A missing file gives nullopt, one without lines an empty text; `openSequential` needs the
// difference to report the missing one.
std::optional<std::string> ReportDiskette::wholeText(int fileNumber,
                                                     std::string_view name) {
  try {
    drive_.openSequential(fileNumber, 'I', name);
  } catch (const base::DeviceError& error) {
    if (error.code() == base::kFileNotFound) return std::nullopt;
    throw;
  }
  std::string text;
  for (;;) {
    try {
      text += drive_.readTextLine(fileNumber);
    } catch (const base::DeviceError& error) {
      // The end of the file arrives as this error and ends the loop; any other failure goes on to
      // the caller.
      if (error.code() != base::kInputPastEnd) throw;
      break;
    }
    text += "\r\n";
  }
  drive_.closeFile(fileNumber);
  return text;
}

// Reads count, headings and count again, and keeps the pair only when both counts agree. With 12
// before and 13 after, the headings may belong to either state, so all three are read anew. A
// count file missing both times also agrees, and its absence is kept like a text. Later openings
// of either file get this same pair.
void ReportDiskette::takeCentres(int fileNumber) {
  if (centresTaken_) return;
  for (int look = 0; look < kLooks; ++look) {
    count_ = wholeText(fileNumber, books::countFileName());
    headings_ = wholeText(fileNumber, books::headingFileName());
    if (wholeText(fileNumber, books::countFileName()) == count_) {
      centresTaken_ = true;
      return;
    }
  }
  throw base::DeviceError(base::kDriveInUse,
                          "the cost centres change at every look",
                          std::string(books::countFileName().substr(2)));
}

// A reader in memory tells its end by nullopt, the drive by an error. Turning one into the other
// lets callers read both kinds of file with the same loop. The number must be a held one, as its
// name is taken from `held_`.
std::string ReportDiskette::pastEndUnless(std::optional<std::string> text,
                                          int fileNumber) const {
  if (!text) {
    throw base::DeviceError(
        base::kInputPastEnd,
        held_[static_cast<std::size_t>(fileNumber - 1)].name);
  }
  return std::move(*text);
}

// Null means that `drive_` has to answer. The pointer leads into `held_` and is good only until
// that number is closed.
diskette::TextReader* ReportDiskette::held(int fileNumber) {
  if (fileNumber < 1 || fileNumber > 3) return nullptr;
  HeldFile& file = held_[static_cast<std::size_t>(fileNumber - 1)];
  return file.reader ? &*file.reader : nullptr;
}

void ReportDiskette::openSequential(int fileNumber, char mode,
                                    std::string_view name) {
  if (mode != 'I') refuseWriting("write a file");
  // `drive_` has no file open under these numbers and could not notice the second opening itself.
  if (empty(fileNumber) || held(fileNumber) != nullptr) {
    throw base::DeviceError(base::kFileAlreadyOpen, "file already open");
  }
  const bool count = name == books::countFileName();
  if (!count && name != books::headingFileName()) {
    drive_.openSequential(fileNumber, mode, name);
    return;
  }
  takeCentres(fileNumber);
  const std::optional<std::string>& text = count ? count_ : headings_;
  if (!text) throw base::DeviceError(base::kFileNotFound, std::string(name));
  HeldFile& file = held_[static_cast<std::size_t>(fileNumber - 1)];
  file.name = std::string(name);
  // Each opening gets a new reader, so it starts at the beginning of the kept text.
  file.reader.emplace(*text);
}

// A missing file is an error under `kReadExisting`. Under the remaining access the opening
// succeeds and the number is marked empty: it then has 0 records and 0 bytes, and any record read
// from it is a default one.
void ReportDiskette::openRecordFile(int fileNumber, std::string_view name,
                                    RecordAccess access) {
  if (access == RecordAccess::kReadWrite) refuseWriting("open a file to write");
  if (empty(fileNumber)) {
    throw base::DeviceError(base::kFileAlreadyOpen, "file already open");
  }
  if (openSettled(fileNumber, name)) return;
  if (access == RecordAccess::kReadExisting) {
    throw base::DeviceError(base::kFileNotFound, std::string(name));
  }
  // What a write-protected drive gives for a missing file: nothing to read.
  empty_[fileNumber - 1] = true;
}

std::string ReportDiskette::readTextLine(int fileNumber) {
  diskette::TextReader* reader = held(fileNumber);
  if (reader == nullptr) return drive_.readTextLine(fileNumber);
  return pastEndUnless(reader->nextLine(), fileNumber);
}

std::string ReportDiskette::readItem(int fileNumber) {
  diskette::TextReader* reader = held(fileNumber);
  if (reader == nullptr) return drive_.readItem(fileNumber);
  return pastEndUnless(reader->nextItem(), fileNumber);
}

bool ReportDiskette::atEnd(int fileNumber) {
  diskette::TextReader* reader = held(fileNumber);
  if (reader == nullptr) return drive_.atEnd(fileNumber);
  return reader->atEnd();
}

void ReportDiskette::writeTextLine(int, std::string_view) {
  refuseWriting("write a line");
}

diskette::Record ReportDiskette::readRecord(int fileNumber, long recordNumber) {
  if (empty(fileNumber)) return diskette::Record{};
  return drive_.readRecord(fileNumber, recordNumber);
}

void ReportDiskette::writeRecord(int, long, const diskette::Record&) {
  refuseWriting("write a record");
}

long ReportDiskette::recordCount(int fileNumber) {
  if (empty(fileNumber)) return 0;
  return drive_.recordCount(fileNumber);
}

long ReportDiskette::byteCount(int fileNumber) {
  if (empty(fileNumber)) return 0;
  return drive_.byteCount(fileNumber);
}

void ReportDiskette::flushToDisk(int fileNumber) {
  // An empty number has no file in `drive_` to flush.
  if (!empty(fileNumber)) drive_.flushToDisk(fileNumber);
}

void ReportDiskette::closeFile(int fileNumber) {
  if (held(fileNumber) != nullptr) {
    // Drops the reader and the name; the text stays in `count_` or `headings_` for the next
    // opening.
    held_[static_cast<std::size_t>(fileNumber - 1)] = {};
    return;
  }
  if (empty(fileNumber)) {
    empty_[fileNumber - 1] = false;
    return;
  }
  drive_.closeFile(fileNumber);
}

void ReportDiskette::closeTogether(std::initializer_list<int> fileNumbers) {
  // Nothing was written, so there is nothing to put in place together.
  for (int fileNumber : fileNumbers) closeFile(fileNumber);
}

// `centresTaken_` stays set, so cost centre files opened after this still come from the first
// reading.
void ReportDiskette::closeAllFiles() {
  empty_ = {};
  held_ = {};
  drive_.closeAllFiles();
}

// `withAccess` calls this while handling a device failure; an exception from here would end the
// program before the failure is told.
void ReportDiskette::abandonAllFiles() noexcept {
  empty_ = {};
  held_ = {};
  drive_.abandonAllFiles();
}

// Unlike the two closings above, this also forgets the cost centres, so their next opening reads
// the drive again.
void ReportDiskette::resetDiskette() {
  empty_ = {};
  held_ = {};
  centresTaken_ = false;
  drive_.resetDiskette();
}

void ReportDiskette::saveRecords(std::string_view,
                                 const std::vector<diskette::Record>&) {
  refuseWriting("save a file");
}

void ReportDiskette::appendToFile(std::string_view, std::string_view) {
  refuseWriting("append to a file");
}

void ReportDiskette::deleteFile(std::string_view) {
  refuseWriting("delete a file");
}

void ReportDiskette::deleteKeeping(std::string_view,
                                   const std::vector<std::string_view>&) {
  refuseWriting("delete a file");
}

// Needs no return value, because `refuseWriting` never comes back.
std::string ReportDiskette::prepareKeptFolder() {
  refuseWriting("make a folder for a deletion");
}

void ReportDiskette::keepCopy(std::string_view) {
  refuseWriting("keep a copy of a file");
}

void ReportDiskette::writeNote(std::string_view, std::string_view) {
  refuseWriting("write a note");
}

std::optional<std::string> ReportDiskette::readNote(std::string_view name) {
  return drive_.readNote(name);
}

void ReportDiskette::removeNote(std::string_view) {
  refuseWriting("remove a note");
}

}  // namespace app
