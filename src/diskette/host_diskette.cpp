#include "diskette/host_diskette.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "base/device_error.h"
#include "diskette/commit_record.h"
#include "diskette/drive_directory.h"
#include "diskette/drive_lock.h"
#include "diskette/fd.h"
#include "diskette/file_save.h"
#include "diskette/host_names.h"
#include "diskette/kept_folder.h"
#include "diskette/save_together.h"
#include "diskette/text_reader.h"

namespace diskette {
namespace {

// Records one read brings in: journal listings walk the file in order, so
// one system call serves the next 64 records.
// 64 KiB a read: a whole month file of 6,395 records in 13 reads.
constexpr long kReadAheadRecords = 512;
constexpr std::size_t kReadAheadBytes = kReadAheadRecords * kRecordSize;
// The highest record number whose offset fits an off_t.
constexpr long kLastRecordNumber = LONG_MAX / static_cast<long>(kRecordSize);
constexpr int kBadRecordNumber = 63;

[[noreturn]] void throwCode(int code, const std::string& what) {
  throw base::DeviceError(code, what);
}

// A folder made for a deletion ahead of it, taken back unless the deletion
// takes it.
struct UnusedFolder {
  std::optional<KeptFolder> folder;
  ~UnusedFolder() {
    if (folder) folder->discard();
  }
  KeptFolder take() {
    KeptFolder taken = std::move(*folder);
    folder.reset();
    return taken;
  }
};

void commitAlone(FileSave save) {
  std::vector<FileSave> one;
  one.push_back(std::move(save));
  FileSave::commit(std::move(one));
}

}  // namespace

struct HostDiskette::Impl {
  enum class Kind { kClosed, kInput, kOutput, kRecord };

  struct OpenFile {
    Kind kind = Kind::kClosed;
    std::string hostName;  // the directory entry the file is (or becomes)
    // Input: the whole file, read at open (these files are a few lines).
    std::optional<TextReader> reader;
    // Output: put in place of hostName on close. A save of several files
    // records every byte of each, so the record of the save holds them.
    std::optional<FileSave> save;
    std::string diskName;
    std::string written;
    // Record files. A missing file opened read-only on a write-protected
    // drive has no fd and reads as empty.
    Fd fd;
    bool readOnly = false;
    off_t size = 0;
    // A window of kReadAheadRecords records from cacheFirst, zero beyond
    // the file's end; writes inside it are copied in, so it stays true.
    std::vector<std::uint8_t> cache;
    long cacheFirst = 0;  // 0: nothing cached
  };

  Impl(std::string d, HostCalls& c) : directory(std::move(d)), calls(c) {}

  std::string directory;
  HostCalls& calls;
  std::array<OpenFile, 3> files;
  // Set once the program holds the drive against other programs; the lock
  // then follows whatever directory the path leads to.
  bool holding = false;
  DriveLock lock;
  // Where deleted files are kept; empty: they are deleted.
  std::string keptRoot;
  std::function<base::LocalTime()> clock;
  // Made by prepareKeptFolder for the next deleteKeeping, which takes it.
  std::optional<KeptFolder> preparedFolder;

  // The directory is opened afresh for each operation, so a directory
  // moved into place (another diskette) is seen at once, and it is locked
  // before anything in it is read or written.
  Fd openDirectory() {
    Fd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
      throwCode(base::ErrorCode::kDriveNotReady,
                directory + ": " + std::strerror(errno));
    }
    if (isPseudoFileSystem(dir.get())) {
      throwCode(base::ErrorCode::kDriveNotReady,
                directory + ": not a directory of files");
    }
    if (holding && !lock.holdOn(dir.get())) {
      throwCode(base::ErrorCode::kDriveInUse,
                directory + ": in use by another program");
    }
    return dir;
  }

  // Everything in the directory is made to last a power cut: after a file
  // was created, renamed or removed.
  void syncDirectory(int dirFd) {
    if (calls.syncDirectory(dirFd) != 0) throwHost(errno, directory);
  }

  // The directory, for an operation that changes the drive: a save of
  // several files that was cut off is finished first, so that what the
  // operation reads or keeps of the drive is the files after the save.
  Fd openDirectoryToChange() {
    Fd dir = openDirectory();
    finishCommit(calls, dir.get());
    return dir;
  }

  OpenFile& freeSlot(int fileNumber) {
    if (fileNumber < 1 || fileNumber > 3) {
      throwCode(base::ErrorCode::kBadFileNumber, "file number");
    }
    OpenFile& f = files[fileNumber - 1];
    if (f.kind != Kind::kClosed) {
      throwCode(base::ErrorCode::kFileAlreadyOpen, "file already open");
    }
    return f;
  }

  OpenFile& slot(int fileNumber, Kind kind) {
    if (fileNumber < 1 || fileNumber > 3 ||
        files[fileNumber - 1].kind == Kind::kClosed) {
      throwCode(base::ErrorCode::kBadFileNumber, "file not open");
    }
    OpenFile& f = files[fileNumber - 1];
    if (f.kind != kind) throwCode(base::ErrorCode::kBadFileMode, "file mode");
    return f;
  }

  static std::string checkedName(std::string_view name) {
    auto diskName = diskFileName(name);
    if (!diskName) throwCode(base::ErrorCode::kBadFileName, std::string(name));
    return *diskName;
  }

  // Opens the entry that stands for `diskName` (or, with O_CREAT, creates
  // it). Only a plain file of its own is opened: a link is never followed
  // (it could lead anywhere on the machine), a FIFO would block, a device
  // could do anything when opened, and a file with a second name would
  // change under that name too when written; each is a damaged file and
  // is left as it is.
  Fd openEntry(int dirFd, const std::string& entry, const std::string& diskName,
               int flags) {
    std::optional<EntryStatus> before = entryStatus(dirFd, entry);
    if (before && !before->plainFile) {
      throwDamaged(diskName, "not a plain file");
    }
    if (!before && (flags & O_CREAT) == 0) throwHost(ENOENT, entry);
    int fd =
        calls.openAt(dirFd, entry.c_str(),
                     flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kNewFileMode);
    if (fd < 0 && errno == ELOOP) throwDamaged(diskName, "a symbolic link");
    if (fd < 0) throwHost(errno, entry);
    Fd file(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0) throwHost(errno, entry);
    if (!S_ISREG(st.st_mode)) throwDamaged(diskName, "not a plain file");
    if ((flags & O_ACCMODE) != O_RDONLY && st.st_nlink > 1) {
      throwDamaged(diskName, "a file with another name (a hard link)");
    }
    if (!before) syncDirectory(dirFd);
    return file;
  }

  std::string readAll(int fd, const std::string& entry) {
    std::string bytes;
    if (!diskette::readAll(calls, fd, bytes)) throwHost(errno, entry);
    return bytes;
  }

  void syncFile(int fd, const std::string& what) {
    if (calls.syncFile(fd) != 0) throwHost(errno, what);
  }

  bool isOpen(const std::string& hostName) const {
    for (const OpenFile& f : files) {
      if (f.kind != Kind::kClosed && f.hostName == hostName) return true;
    }
    return false;
  }

  void fillCache(OpenFile& f, long recordNumber) {
    f.cache.resize(kReadAheadBytes);
    f.cacheFirst = 0;
    off_t offset = static_cast<off_t>(recordNumber - 1) * kRecordSize;
    std::size_t filled = 0;
    while (filled < kReadAheadBytes &&
           offset + static_cast<off_t>(filled) < f.size) {
      ssize_t got = calls.readAt(f.fd.get(), f.cache.data() + filled,
                                 kReadAheadBytes - filled,
                                 offset + static_cast<off_t>(filled));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throwHost(errno, f.hostName);
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    // Records beyond the end of the file read as zero bytes.
    std::memset(f.cache.data() + filled, 0, kReadAheadBytes - filled);
    f.cacheFirst = recordNumber;
  }

  bool cached(const OpenFile& f, long recordNumber) const {
    return f.cacheFirst != 0 && recordNumber >= f.cacheFirst &&
           recordNumber < f.cacheFirst + kReadAheadRecords;
  }
};

HostDiskette::HostDiskette(std::string directory, HostCalls& calls)
    : directory_(std::move(directory)),
      impl_(std::make_unique<Impl>(directory_, calls)),
      notes_(directory_, calls) {}

// The open files go with impl_: a save not yet closed is given up.
HostDiskette::~HostDiskette() = default;

bool HostDiskette::holdDrive() {
  impl_->holding = true;
  Fd dir(::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A kernel directory is no drive (every use says not ready), so there is
  // nothing to hold; a lock there would only shut out another program
  // pointed at the same place.
  return !dir.valid() || isPseudoFileSystem(dir.get()) ||
         impl_->lock.holdOn(dir.get());
}

void HostDiskette::openSequential(int fileNumber, char mode,
                                  std::string_view name) {
  Impl::OpenFile& f = impl_->freeSlot(fileNumber);
  if (mode != 'I' && mode != 'O') {
    throw base::DeviceError(base::ErrorCode::kBadFileMode, "mode");
  }
  std::string diskName = Impl::checkedName(name);
  Fd dir =
      mode == 'O' ? impl_->openDirectoryToChange() : impl_->openDirectory();
  std::optional<std::string> entry = findEntry(dir.get(), diskName);
  Impl::OpenFile opened;
  if (mode == 'I') {
    std::optional<CommitRecord> record =
        wholeCommitRecord(impl_->calls, dir.get());
    const std::string* saved = record ? record->contentsOf(diskName) : nullptr;
    opened.kind = Impl::Kind::kInput;
    opened.hostName = entry.value_or(hostSpelling(diskName));
    if (saved) {
      opened.reader.emplace(*saved);
    } else {
      if (!entry)
        throw base::DeviceError(base::ErrorCode::kFileNotFound, diskName);
      Fd fd = impl_->openEntry(dir.get(), *entry, diskName, O_RDONLY);
      opened.reader.emplace(impl_->readAll(fd.get(), *entry));
    }
  } else {
    opened.kind = Impl::Kind::kOutput;
    opened.save =
        FileSave::begin(impl_->calls, std::move(dir), entry, diskName);
    opened.hostName = opened.save->hostName();
    opened.diskName = diskName;
  }
  f = std::move(opened);
}

void HostDiskette::openRecordFile(int fileNumber, std::string_view name,
                                  RecordAccess access) {
  Impl::OpenFile& f = impl_->freeSlot(fileNumber);
  std::string diskName = Impl::checkedName(name);
  Fd dir = access == RecordAccess::kReadWrite ? impl_->openDirectoryToChange()
                                              : impl_->openDirectory();
  std::optional<std::string> entry = findEntry(dir.get(), diskName);
  Impl::OpenFile opened;
  opened.kind = Impl::Kind::kRecord;
  opened.hostName = entry.value_or(hostSpelling(diskName));
  opened.readOnly = access != RecordAccess::kReadWrite;
  if (!entry && access == RecordAccess::kReadExisting) {
    throw base::DeviceError(base::ErrorCode::kFileNotFound, diskName);
  }
  if (!opened.readOnly) {
    opened.fd = impl_->openEntry(dir.get(), opened.hostName, diskName,
                                 O_RDWR | O_CREAT);
  } else if (entry) {
    opened.fd = impl_->openEntry(dir.get(), *entry, diskName, O_RDONLY);
  }
  // A missing file opened only to read has no fd and reads as empty. A
  // part record at the end is what an append cut short leaves; the month
  // journal decides whether it counts.
  if (opened.fd.valid()) {
    struct stat st;
    if (::fstat(opened.fd.get(), &st) != 0) throwHost(errno, opened.hostName);
    opened.size = st.st_size;
  }
  f = std::move(opened);
}

std::string HostDiskette::readTextLine(int fileNumber) {
  Impl::OpenFile& f = impl_->slot(fileNumber, Impl::Kind::kInput);
  auto line = f.reader->nextLine();
  if (!line)
    throw base::DeviceError(base::ErrorCode::kInputPastEnd, f.hostName);
  return *line;
}

std::string HostDiskette::readItem(int fileNumber) {
  Impl::OpenFile& f = impl_->slot(fileNumber, Impl::Kind::kInput);
  auto item = f.reader->nextItem();
  if (!item)
    throw base::DeviceError(base::ErrorCode::kInputPastEnd, f.hostName);
  return *item;
}

bool HostDiskette::atEnd(int fileNumber) {
  return impl_->slot(fileNumber, Impl::Kind::kInput).reader->atEnd();
}

void HostDiskette::writeTextLine(int fileNumber, std::string_view text) {
  Impl::OpenFile& f = impl_->slot(fileNumber, Impl::Kind::kOutput);
  f.save->append(text);
  f.save->append("\r\n");
  f.written.append(text);
  f.written.append("\r\n");
}

Record HostDiskette::readRecord(int fileNumber, long recordNumber) {
  Impl::OpenFile& f = impl_->slot(fileNumber, Impl::Kind::kRecord);
  if (recordNumber < 1 || recordNumber > kLastRecordNumber) {
    throw base::DeviceError(kBadRecordNumber, "record number");
  }
  // Left uninitialised on purpose: a zero fill of every record read costs
  // more than the rest of the read.
  Record record;
  off_t offset = static_cast<off_t>(recordNumber - 1) * kRecordSize;
  if (!f.fd.valid() || offset >= f.size) {
    record.fill(0);
    return record;
  }
  if (!impl_->cached(f, recordNumber)) impl_->fillCache(f, recordNumber);
  std::size_t at =
      static_cast<std::size_t>(recordNumber - f.cacheFirst) * kRecordSize;
  std::memcpy(record.data(), f.cache.data() + at, kRecordSize);
  return record;
}

void HostDiskette::writeRecord(int fileNumber, long recordNumber,
                               const Record& record) {
  Impl::OpenFile& f = impl_->slot(fileNumber, Impl::Kind::kRecord);
  if (recordNumber < 1 || recordNumber > kLastRecordNumber) {
    throw base::DeviceError(kBadRecordNumber, "record number");
  }
  if (f.readOnly)
    throw base::DeviceError(base::ErrorCode::kBadFileMode, "read only");
  off_t offset = static_cast<off_t>(recordNumber - 1) * kRecordSize;
  std::string_view bytes(reinterpret_cast<const char*>(record.data()),
                         kRecordSize);
  if (!writeAll(impl_->calls, f.fd.get(), bytes, offset)) {
    throwHost(errno, f.hostName);
  }
  if (offset + static_cast<off_t>(kRecordSize) > f.size) {
    f.size = offset + static_cast<off_t>(kRecordSize);
  }
  if (impl_->cached(f, recordNumber)) {
    std::size_t at =
        static_cast<std::size_t>(recordNumber - f.cacheFirst) * kRecordSize;
    std::memcpy(f.cache.data() + at, record.data(), kRecordSize);
  }
}

long HostDiskette::recordCount(int fileNumber) {
  Impl::OpenFile& f = impl_->slot(fileNumber, Impl::Kind::kRecord);
  return static_cast<long>((f.size + static_cast<off_t>(kRecordSize) - 1) /
                           static_cast<off_t>(kRecordSize));
}

long HostDiskette::byteCount(int fileNumber) {
  return static_cast<long>(impl_->slot(fileNumber, Impl::Kind::kRecord).size);
}

void HostDiskette::flushToDisk(int fileNumber) {
  Impl::OpenFile& f = impl_->slot(fileNumber, Impl::Kind::kRecord);
  if (f.fd.valid() && !f.readOnly) impl_->syncFile(f.fd.get(), f.hostName);
}

void HostDiskette::closeFile(int fileNumber) {
  if (fileNumber < 1 || fileNumber > 3) return;
  Impl::OpenFile f = std::move(impl_->files[fileNumber - 1]);
  impl_->files[fileNumber - 1] = Impl::OpenFile{};
  if (f.kind == Impl::Kind::kOutput) commitAlone(std::move(*f.save));
}

void HostDiskette::closeTogether(std::initializer_list<int> fileNumbers) {
  std::vector<FileSave> saves;
  CommitRecord record;
  for (int n : fileNumbers) {
    if (n < 1 || n > 3) continue;
    Impl::OpenFile f = std::move(impl_->files[n - 1]);
    impl_->files[n - 1] = Impl::OpenFile{};
    if (f.kind == Impl::Kind::kOutput) {
      saves.push_back(std::move(*f.save));
      record.files.push_back({std::move(f.diskName), std::move(f.written)});
    }
  }
  if (saves.size() < 2) return FileSave::commit(std::move(saves));
  saveTogether(impl_->calls, std::move(saves), record);
}

void HostDiskette::closeAllFiles() {
  // Every file is closed even when one of them fails; the first failure
  // is the one reported.
  std::optional<base::DeviceError> first;
  for (int n = 1; n <= 3; ++n) {
    try {
      closeFile(n);
    } catch (const base::DeviceError& error) {
      if (!first) first = error;
    }
  }
  if (first) throw *first;
}

void HostDiskette::abandonAllFiles() noexcept {
  // A save that goes removes its temporary file.
  for (Impl::OpenFile& f : impl_->files) f = Impl::OpenFile{};
}

void HostDiskette::resetDiskette() { closeAllFiles(); }

void HostDiskette::appendToFile(std::string_view name, std::string_view bytes) {
  std::string diskName = Impl::checkedName(name);
  Fd dir = impl_->openDirectoryToChange();
  std::optional<std::string> entry = findEntry(dir.get(), diskName);
  std::string hostName = entry.value_or(hostSpelling(diskName));
  // openEntry refuses what is no plain file of the drive's own, and puts a
  // new name on the disk before anything is written under it.
  Fd file = impl_->openEntry(dir.get(), hostName, diskName,
                             O_WRONLY | O_APPEND | O_CREAT);
  if (!writeAll(impl_->calls, file.get(), bytes)) throwHost(errno, hostName);
  impl_->syncFile(file.get(), hostName);
}

void HostDiskette::deleteFile(std::string_view name) {
  std::string diskName = Impl::checkedName(name);
  Fd dir = impl_->openDirectoryToChange();
  std::optional<std::string> entry = findEntry(dir.get(), diskName);
  if (!entry) throw base::DeviceError(base::ErrorCode::kFileNotFound, diskName);
  if (impl_->calls.removeAt(dir.get(), entry->c_str()) != 0) {
    throwHost(errno, *entry);
  }
  // Else a power cut could bring the file back.
  impl_->syncDirectory(dir.get());
}

void HostDiskette::keepDeletedFilesIn(std::string directory,
                                      std::function<base::LocalTime()> clock) {
  impl_->keptRoot = std::move(directory);
  impl_->clock = std::move(clock);
}

std::string HostDiskette::prepareKeptFolder() {
  if (impl_->keptRoot.empty()) return {};
  if (impl_->preparedFolder) impl_->preparedFolder->discard();
  impl_->preparedFolder.reset();
  impl_->preparedFolder =
      KeptFolder::create(impl_->keptRoot, impl_->clock(), impl_->calls);
  const std::string& path = impl_->preparedFolder->path();
  return path.substr(path.rfind('/') + 1);
}

void HostDiskette::deleteKeeping(
    std::string_view name, const std::vector<std::string_view>& copiedAlong) {
  if (impl_->keptRoot.empty()) return deleteFile(name);
  // A deletion that fails takes the prepared folder back with it, so that
  // no empty folder stands for a deletion that did not happen.
  UnusedFolder prepared{std::exchange(impl_->preparedFolder, std::nullopt)};
  std::string diskName = Impl::checkedName(name);
  std::vector<std::string> companions;
  for (std::string_view other : copiedAlong) {
    companions.push_back(Impl::checkedName(other));
  }
  Fd dir = impl_->openDirectoryToChange();
  std::optional<std::string> entry = findEntry(dir.get(), diskName);
  if (!entry) throw base::DeviceError(base::ErrorCode::kFileNotFound, diskName);
  std::optional<EntryStatus> st = entryStatus(dir.get(), *entry);
  if (st && !st->plainFile) throwDamaged(diskName, "not a plain file");
  // A diskette that cannot lose the file gets nothing kept for it either.
  if (::faccessat(dir.get(), ".", W_OK, AT_EACCESS) != 0) {
    throwHost(errno, directory_);
  }
  KeptFolder kept =
      prepared.folder
          ? prepared.take()
          : KeptFolder::create(impl_->keptRoot, impl_->clock(), impl_->calls);
  try {
    for (const std::string& other : companions) {
      std::optional<std::string> found = findEntry(dir.get(), other);
      std::optional<EntryStatus> is =
          found ? entryStatus(dir.get(), *found) : std::nullopt;
      // What is no plain file of the drive's is not the program's to copy.
      if (is && is->plainFile) kept.copyIn(dir.get(), *found);
    }
    kept.moveIn(dir.get(), *entry);
  } catch (const base::DeviceError&) {
    kept.discard();
    throw;
  }
}

void HostDiskette::keepCopy(std::string_view name) {
  std::string diskName = Impl::checkedName(name);
  Fd dir = impl_->openDirectory();
  std::optional<std::string> entry = findEntry(dir.get(), diskName);
  if (!entry) throw base::DeviceError(base::ErrorCode::kFileNotFound, diskName);
  std::optional<EntryStatus> status = entryStatus(dir.get(), *entry);
  if (status && !status->plainFile) throwDamaged(diskName, "not a plain file");
  if (impl_->keptRoot.empty()) return;
  KeptFolder kept =
      KeptFolder::create(impl_->keptRoot, impl_->clock(), impl_->calls);
  try {
    kept.copyIn(dir.get(), *entry);
    kept.syncFolder();
  } catch (const base::DeviceError&) {
    kept.discard();
    throw;
  }
}

void HostDiskette::saveRecords(std::string_view name,
                               const std::vector<Record>& records) {
  std::string diskName = Impl::checkedName(name);
  Fd dir = impl_->openDirectory();
  std::optional<std::string> entry = findEntry(dir.get(), diskName);
  // An open file would go on reading and writing the replaced one.
  if (impl_->isOpen(entry.value_or(hostSpelling(diskName)))) {
    throw base::DeviceError(base::ErrorCode::kFileAlreadyOpen, diskName);
  }
  finishCommit(impl_->calls, dir.get());
  entry = findEntry(dir.get(), diskName);
  FileSave save =
      FileSave::begin(impl_->calls, std::move(dir), entry, diskName);
  for (const Record& record : records) {
    save.append(std::string_view(reinterpret_cast<const char*>(record.data()),
                                 record.size()));
  }
  commitAlone(std::move(save));
}

}  // namespace diskette
