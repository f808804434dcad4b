/*
 * Acts out a diskette drive over a map from file name to bytes, with three numbered slots for open
 * files. Counted operations first pass a step that may throw a staged fault, then check the
 * request and the drive, and only then change anything. Sequential output gathers in its slot and
 * reaches the map on close, while record writes go into the map at once and are also logged as
 * pending until the file is settled. Power-cut states are built from that log. A save of several
 * files leaves a commit record that later opens and changes read or finish.
 */
#include "support/memory_diskette.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/cp437.h"
#include "base/device_error.h"
#include "diskette/commit_record.h"
#include "diskette/drive_notes.h"
#include "diskette/host_names.h"

namespace support {
using base::DeviceError;
using base::ErrorCode;

// The count is kept as an absolute operation number: after 5 operations, failAt(2, code) stores 7,
// so the sixth succeeds and the seventh throws. Staging again replaces a fault still waiting.
void MemoryDiskette::failAt(int operations, int code) {
  failAt_ = operations_ + operations;
  failCode_ = code;
}

int MemoryDiskette::openFileCount() const {
  int count = 0;
  for (const OpenFile& f : open_) count += f.kind != Kind::kClosed;
  return count;
}

// Looks only at the stored files, so output not yet closed and contents held by a commit record
// don't show. A name that can't be converted is looked up as given.
std::optional<std::string> MemoryDiskette::file(
    std::string_view utf8Name) const {
  auto name = base::utf8ToCp437(utf8Name);
  auto it = files.find(name.value_or(std::string(utf8Name)));
  if (it == files.end()) return std::nullopt;
  return it->second;
}

// Goes past step and the drive checks, so a test can prepare files on a protected or absent
// diskette without using up a staged fault.
void MemoryDiskette::setFile(std::string_view utf8Name, std::string bytes) {
  files[base::utf8ToCp437(utf8Name).value()] = std::move(bytes);
}

void MemoryDiskette::step() {
  ++operations_;
  if (failAt_ != 0 && operations_ == failAt_) {
    // Cleared before the throw, so the fault strikes once and a retry of the same operation can
    // succeed. The failed operation still counts.
    failAt_ = 0;
    throw DeviceError(failCode_, "injected fault");
  }
}

void MemoryDiskette::checkDrive() const {
  if (!driveReady) throw DeviceError(ErrorCode::kDriveNotReady, "no diskette");
}

void MemoryDiskette::checkWritable() const {
  if (writeProtected) {
    throw DeviceError(ErrorCode::kWriteProtected, "write-protected");
  }
}

// Returns a copy because the decoded record dies with this call. A record that doesn't decode
// counts as none, and readers then get the file as it stands.
std::optional<std::string> MemoryDiskette::committed(
    const std::string& key) const {
  auto it = files.find(std::string(diskette::kCommitRecordName));
  if (it == files.end()) return std::nullopt;
  auto record = diskette::CommitRecord::decode(it->second);
  const std::string* saved = record ? record->contentsOf(key) : nullptr;
  if (saved == nullptr) return std::nullopt;
  return *saved;
}

void MemoryDiskette::finishCommit() {
  auto it = files.find(std::string(diskette::kCommitRecordName));
  if (it == files.end()) return;
  // As on the host, a drive that cannot be written keeps its record.
  checkWritable();
  // A record that doesn't decode puts nothing in place but is still erased below, so the old files
  // stand. The erase comes after the copying, so the record goes only once its files are there.
  if (auto record = diskette::CommitRecord::decode(it->second)) {
    for (const auto& file : record->files) files[file.diskName] = file.bytes;
  }
  files.erase(std::string(diskette::kCommitRecordName));
}

// Turns a name as callers give it into the key used in the map. Callers do this before checkDrive,
// so a bad name is reported even when the drive is not ready.
std::string MemoryDiskette::fileName(std::string_view diskName) {
  auto name = diskette::diskFileName(diskName);
  if (!name) throw DeviceError(ErrorCode::kBadFileName, std::string(diskName));
  return *name;
}

// The range is checked first because the number, less one, indexes the slot array.
void MemoryDiskette::checkFree(int fileNumber) const {
  if (fileNumber < 1 || fileNumber > 3) {
    throw DeviceError(ErrorCode::kBadFileNumber, "file number");
  }
  if (open_[fileNumber - 1].kind != Kind::kClosed) {
    throw DeviceError(ErrorCode::kFileAlreadyOpen, "file already open");
  }
}

MemoryDiskette::OpenFile& MemoryDiskette::openSlot(int fileNumber, Kind kind) {
  checkFree(fileNumber);
  OpenFile& f = open_[fileNumber - 1];
  // Starts from an empty slot so that no name, text or flag of an earlier file carries over.
  f = OpenFile{};
  f.kind = kind;
  return f;
}

// Finds the slot of an open file. A number out of range and a closed one give the same error; a
// file open in another way gives kBadFileMode.
MemoryDiskette::OpenFile& MemoryDiskette::slot(int fileNumber, Kind kind) {
  if (fileNumber < 1 || fileNumber > 3 ||
      open_[fileNumber - 1].kind == Kind::kClosed) {
    throw DeviceError(ErrorCode::kBadFileNumber, "file not open");
  }
  OpenFile& f = open_[fileNumber - 1];
  if (f.kind != kind) throw DeviceError(ErrorCode::kBadFileMode, "file mode");
  return f;
}

void MemoryDiskette::openSequential(int fileNumber, char mode,
                                    std::string_view name) {
  step();
  // In the host diskette's order: the request, then the drive.
  checkFree(fileNumber);
  if (mode != 'I' && mode != 'O') {
    throw DeviceError(ErrorCode::kBadFileMode, "mode");
  }
  std::string key = fileName(name);
  checkDrive();
  if (mode == 'I') {
    // Reading takes the new contents straight from a whole commit record and leaves the drive
    // unchanged, so it also works on a write-protected diskette. The record wins over the stored
    // file, which may still be the old one or be missing.
    std::optional<std::string> saved = committed(key);
    auto it = files.find(key);
    if (!saved && it == files.end()) {
      throw DeviceError(ErrorCode::kFileNotFound, key);
    }
    OpenFile& f = openSlot(fileNumber, Kind::kInput);
    f.name = key;
    f.reader.emplace(saved ? *saved : it->second);
  } else {
    // An earlier save must be finished before a new one starts. The output file itself is not
    // created or emptied here; its old contents stay until the close.
    finishCommit();
    checkWritable();
    OpenFile& f = openSlot(fileNumber, Kind::kOutput);
    f.name = key;
  }
}

void MemoryDiskette::openRecordFile(int fileNumber, std::string_view name,
                                    diskette::RecordAccess access) {
  // The hook may change the drive, so it must run before the file is looked up below.
  if (onOpenRecordFile) onOpenRecordFile(name);
  step();
  checkFree(fileNumber);
  std::string key = fileName(name);
  checkDrive();
  if (access == diskette::RecordAccess::kReadWrite) finishCommit();
  bool exists = files.count(key) != 0;
  bool readOnly = access != diskette::RecordAccess::kReadWrite;
  if (!exists && access == diskette::RecordAccess::kReadExisting) {
    throw DeviceError(ErrorCode::kFileNotFound, key);
  }
  if (!exists && !readOnly) {
    checkWritable();
    // Indexing the map creates the file, so it exists with no bytes from the moment it is opened,
    // even if no record is ever written.
    files[key];
    exists = true;
  }
  if (!readOnly) checkWritable();
  OpenFile& f = openSlot(fileNumber, Kind::kRecord);
  f.name = key;
  f.readOnly = readOnly;
  // Fixed at opening: a read-only view of a missing file reads as zero bytes and counts 0 records,
  // even if the file appears later.
  f.exists = exists;
}

std::string MemoryDiskette::readTextLine(int fileNumber) {
  step();
  OpenFile& f = slot(fileNumber, Kind::kInput);
  auto line = f.reader->nextLine();
  if (!line) throw DeviceError(ErrorCode::kInputPastEnd, f.name);
  return *line;
}

std::string MemoryDiskette::readItem(int fileNumber) {
  step();
  OpenFile& f = slot(fileNumber, Kind::kInput);
  auto item = f.reader->nextItem();
  if (!item) throw DeviceError(ErrorCode::kInputPastEnd, f.name);
  return *item;
}

// Not counted as an operation, so a loop that asks for the end before each read doesn't shift a
// staged fault.
bool MemoryDiskette::atEnd(int fileNumber) {
  return slot(fileNumber, Kind::kInput).reader->atEnd();
}

void MemoryDiskette::writeTextLine(int fileNumber, std::string_view text) {
  step();
  OpenFile& f = slot(fileNumber, Kind::kOutput);
  f.data.append(text);
  f.data += "\r\n";
}

diskette::Record MemoryDiskette::readRecord(int fileNumber, long recordNumber) {
  step();
  OpenFile& f = slot(fileNumber, Kind::kRecord);
  if (recordNumber < 1) throw DeviceError(63, "bad record number");
  // Benchmarks read whole months through this drive: copy, don't loop.
  diskette::Record record;
  std::size_t offset =
      static_cast<std::size_t>(recordNumber - 1) * diskette::kRecordSize;
  // The file is looked up by name on each read, so the slot sees contents replaced since it was
  // opened.
  auto it = f.exists ? files.find(f.name) : files.end();
  // The offset is compared before the subtraction, which is unsigned and would wrap past the end.
  // With kRecordSize + 10 bytes, record 2 has 10 available and record 3 has none.
  std::size_t available =
      it == files.end() || offset >= it->second.size()
          ? 0
          : std::min(diskette::kRecordSize, it->second.size() - offset);
  if (available > 0)
    std::memcpy(record.data(), it->second.data() + offset, available);
  // Whatever the file doesn't hold reads as zero bytes, so a read past the end gives an empty
  // record and no error.
  std::memset(record.data() + available, 0, diskette::kRecordSize - available);
  return record;
}

void MemoryDiskette::writeRecord(int fileNumber, long recordNumber,
                                 const diskette::Record& record) {
  step();
  OpenFile& f = slot(fileNumber, Kind::kRecord);
  if (recordNumber < 1) throw DeviceError(63, "bad record number");
  if (f.readOnly) throw DeviceError(ErrorCode::kBadFileMode, "read only");
  checkWritable();
  Unflushed& unflushed = unflushed_[f.name];
  // The first write since a flush keeps the bytes from before it. This must come before the map is
  // indexed below, which would create a missing file and make "no file" look like an empty one.
  if (unflushed.writes.empty()) {
    auto before = files.find(f.name);
    unflushed.flushed = before == files.end()
                            ? std::nullopt
                            : std::optional<std::string>(before->second);
  }
  std::string& data = files[f.name];
  std::size_t offset =
      static_cast<std::size_t>(recordNumber - 1) * diskette::kRecordSize;
  unflushed.writes.push_back(
      {offset, std::string(reinterpret_cast<const char*>(record.data()),
                           record.size())});
  // Writing beyond the end fills the gap with zero bytes: record 3 written to an empty file also
  // brings records 1 and 2 into being.
  if (data.size() < offset + diskette::kRecordSize) {
    data.resize(offset + diskette::kRecordSize, '\0');
  }
  data.replace(offset, diskette::kRecordSize,
               reinterpret_cast<const char*>(record.data()), record.size());
}

long MemoryDiskette::recordCount(int fileNumber) {
  step();
  OpenFile& f = slot(fileNumber, Kind::kRecord);
  if (!f.exists) return 0;
  std::size_t size = files[f.name].size();
  // Rounds up, so a partial last record counts: kRecordSize + 1 bytes make 2 records.
  return static_cast<long>((size + diskette::kRecordSize - 1) /
                           diskette::kRecordSize);
}

long MemoryDiskette::byteCount(int fileNumber) {
  step();
  OpenFile& f = slot(fileNumber, Kind::kRecord);
  if (!f.exists) return 0;
  return static_cast<long>(files[f.name].size());
}

void MemoryDiskette::flushToDisk(int fileNumber) {
  step();
  // The map already holds the writes; settling only drops the pending list. A fault in step leaves
  // them pending.
  settle(slot(fileNumber, Kind::kRecord).name);
}

void MemoryDiskette::closeFile(int fileNumber) {
  if (fileNumber < 1 || fileNumber > 3) return;
  OpenFile& f = open_[fileNumber - 1];
  if (f.kind == Kind::kClosed) return;
  if (f.kind == Kind::kOutput) {
    OpenFile pending = f;
    // The slot is freed before anything can throw. After a failed save the number can be used
    // again, the gathered text is gone and the old file is untouched.
    f = OpenFile{};
    step();
    checkWritable();
    if (onReplace) onReplace(pending.name);
    files[pending.name] = pending.data;
    settle(pending.name);
    return;
  }
  // Closing a record file doesn't settle it, so writes not flushed stay pending for
  // powerCutStates.
  f = OpenFile{};
}

// Saves the listed output files as one operation and simply closes the others. For outputs X and Y
// the hook sees the commit record, X, then Y. If it throws at Y, X is already replaced and the
// record remains, so readers get the new Y and the next change puts it in place.
void MemoryDiskette::closeTogether(std::initializer_list<int> fileNumbers) {
  std::vector<OpenFile> saves;
  for (int n : fileNumbers) {
    if (n < 1 || n > 3) continue;
    if (open_[n - 1].kind == Kind::kOutput) saves.push_back(open_[n - 1]);
    open_[n - 1] = OpenFile{};
  }
  if (saves.empty()) return;
  step();
  checkWritable();
  const std::string recordName(diskette::kCommitRecordName);
  diskette::CommitRecord record;
  for (const OpenFile& save : saves)
    record.files.push_back({save.name, save.data});
  // A single file is replaced in one go and needs no record.
  if (saves.size() > 1) {
    if (onReplace) onReplace(recordName);
    files[recordName] = record.encode();
  }
  for (const OpenFile& save : saves) {
    if (onReplace) onReplace(save.name);
    files[save.name] = save.data;
    settle(save.name);
  }
  if (saves.size() > 1) files.erase(recordName);
}

void MemoryDiskette::closeAllFiles() {
  for (int n = 1; n <= 3; ++n) closeFile(n);
}

// Drops gathered output without saving it and counts no operation. Record writes are already in
// the map and stay there.
void MemoryDiskette::abandonAllFiles() noexcept {
  for (OpenFile& f : open_) f = OpenFile{};
}

void MemoryDiskette::resetDiskette() {
  // Files are closed before the hook may swap the diskette, so output lands on the one it was
  // written for. If a close throws, the hook is not called.
  closeAllFiles();
  if (onReset) onReset();
}

void MemoryDiskette::saveRecords(std::string_view name,
                                 const std::vector<diskette::Record>& records) {
  step();
  std::string key = fileName(name);
  checkDrive();
  // Replacing a file that is open under some number is refused before the drive is changed.
  for (const OpenFile& f : open_) {
    if (f.kind != Kind::kClosed && f.name == key) {
      throw DeviceError(ErrorCode::kFileAlreadyOpen, key);
    }
  }
  finishCommit();
  checkWritable();
  std::string bytes;
  bytes.reserve(records.size() * diskette::kRecordSize);
  for (const diskette::Record& record : records) {
    bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
  }
  files[key] = std::move(bytes);
  settle(key);
}

void MemoryDiskette::deleteFile(std::string_view name) {
  step();
  std::string key = fileName(name);
  checkDrive();
  // Comes before the search, because finishing an interrupted save may be what puts the file on
  // the drive.
  finishCommit();
  if (files.count(key) == 0) throw DeviceError(ErrorCode::kFileNotFound, key);
  checkWritable();
  files.erase(key);
  settle(key);
}

}  // namespace support

namespace support {

void MemoryDiskette::appendToFile(std::string_view name,
                                  std::string_view bytes) {
  step();
  std::string key = fileName(name);
  checkDrive();
  finishCommit();
  checkWritable();
  // Indexing creates a missing file, so the first append needs no separate step.
  files[key].append(bytes);
  settle(key);
}

std::string MemoryDiskette::newFolderName() {
  // Numbers are never reused: if a delete fails after KEPT1 was prepared, the next folder is
  // KEPT2.
  return "KEPT" + std::to_string(++foldersMade_);
}

std::string MemoryDiskette::prepareKeptFolder() {
  step();
  preparedFolder_ = newFolderName();
  return preparedFolder_;
}

void MemoryDiskette::deleteKeeping(
    std::string_view name, const std::vector<std::string_view>& copiedAlong) {
  // A failure takes the prepared folder back, as on the host.
  std::string folderName = std::exchange(preparedFolder_, std::string());
  step();
  std::string key = fileName(name);
  std::vector<std::string> others;
  for (std::string_view other : copiedAlong) others.push_back(fileName(other));
  checkDrive();
  finishCommit();
  if (files.count(key) == 0) throw DeviceError(ErrorCode::kFileNotFound, key);
  checkWritable();
  std::map<std::string, std::string> folder;
  // Companion files that are missing are skipped without an error; only the file to delete must
  // exist.
  for (const std::string& other : others) {
    if (files.count(other) != 0) folder[other] = files[other];
  }
  folder[key] = files[key];
  files.erase(key);
  settle(key);
  kept.push_back(std::move(folder));
  // Pushed along with the folder so both lists keep the same index. Without a prepared name, a new
  // one is made here.
  keptNames.push_back(folderName.empty() ? newFolderName() : folderName);
}

// Changes nothing on the drive, so it neither finishes a commit nor minds write protection. It
// leaves a prepared name waiting: after KEPT1 is prepared, a copy goes to KEPT2 and the next
// deleteKeeping still fills KEPT1.
void MemoryDiskette::keepCopy(std::string_view name) {
  step();
  std::string key = fileName(name);
  checkDrive();
  auto it = files.find(key);
  if (it == files.end()) throw DeviceError(ErrorCode::kFileNotFound, key);
  kept.push_back({{key, it->second}});
  keptNames.push_back(newFolderName());
}

}  // namespace support

namespace support {

namespace {

void checkNoteName(std::string_view name) {
  if (!diskette::isNoteName(name)) {
    throw DeviceError(ErrorCode::kBadFileName, std::string(name));
  }
}

}  // namespace

// Doesn't look at the drive, so notes can be written while it is not ready or the diskette is
// protected.
void MemoryDiskette::writeNote(std::string_view name, std::string_view bytes) {
  step();
  checkNoteName(name);
  notes[std::string(name)] = std::string(bytes);
}

std::optional<std::string> MemoryDiskette::readNote(std::string_view name) {
  checkNoteName(name);
  auto it = notes.find(std::string(name));
  if (it == notes.end()) return std::nullopt;
  return it->second;
}

void MemoryDiskette::removeNote(std::string_view name) {
  step();
  checkNoteName(name);
  // Removing a note that isn't there is no error.
  notes.erase(std::string(name));
}

std::vector<std::optional<std::string>> MemoryDiskette::powerCutStates(
    std::string_view utf8Name) const {
  std::string name =
      base::utf8ToCp437(utf8Name).value_or(std::string(utf8Name));
  auto it = unflushed_.find(name);
  // With nothing pending, the stored file is the one possible state, or nullopt if there is none.
  if (it == unflushed_.end()) return {file(utf8Name)};
  const Unflushed& unflushed = it->second;
  const std::size_t count = unflushed.writes.size();
  // Past this many, every selection would be too many states to look at.
  constexpr std::size_t kMostSelected = 10;
  std::vector<std::vector<bool>> selections;
  if (count <= kMostSelected) {
    // Each bit of the mask says whether one write arrived. Two writes give four states: neither,
    // only the first, only the second, both. Ten give 1024.
    for (std::size_t mask = 0; mask < (std::size_t{1} << count); ++mask) {
      std::vector<bool> kept(count);
      for (std::size_t i = 0; i < count; ++i) kept[i] = (mask >> i) & 1;
      selections.push_back(kept);
    }
  } else {
    // Beyond the limit: none arrived, all arrived, then each one missing in turn, so 11 writes
    // give 13 states.
    selections.emplace_back(count, false);
    selections.emplace_back(count, true);
    for (std::size_t i = 0; i < count; ++i) {
      selections.emplace_back(count, true);
      selections.back()[i] = false;
    }
  }
  std::vector<std::optional<std::string>> states;
  for (const std::vector<bool>& kept : selections) {
    std::optional<std::string> state = unflushed.flushed;
    // Applied in the order written, so the later of two kept writes to the same record wins.
    for (std::size_t i = 0; i < count; ++i) {
      if (!kept[i]) continue;
      const PendingWrite& w = unflushed.writes[i];
      // A file that didn't exist at the last flush appears with its first kept write; with none
      // kept the state stays nullopt.
      if (!state) state.emplace();
      // A kept write beyond the end leaves zero bytes where an earlier one was lost.
      if (state->size() < w.offset + w.bytes.size()) {
        state->resize(w.offset + w.bytes.size(), '\0');
      }
      state->replace(w.offset, w.bytes.size(), w.bytes);
    }
    states.push_back(std::move(state));
  }
  return states;
}

}  // namespace support
