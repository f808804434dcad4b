#include "diskette/save_together.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>

#include "diskette/drive_directory.h"

namespace diskette {
namespace {

const std::string kRecordEntry(kCommitRecordName);

// Each save owns its directory descriptor.
Fd duplicate(int directoryFd) {
  Fd copy(::fcntl(directoryFd, F_DUPFD_CLOEXEC, 0));
  if (!copy.valid()) throwHost(errno, kRecordEntry);
  return copy;
}

void syncDirectory(HostCalls& calls, int directoryFd) {
  if (calls.syncDirectory(directoryFd) != 0) throwHost(errno, kRecordEntry);
}

// The record's bytes when a plain file of its name is there. The writer
// removes the record once the files are in place, perhaps while a reader
// of another program looks at it: then there is none.
std::optional<std::string> recordBytes(HostCalls& calls, int directoryFd) {
  std::optional<EntryStatus> st = entryStatus(directoryFd, kRecordEntry);
  if (!st || !st->plainFile) return std::nullopt;
  int fd = calls.openAt(directoryFd, kRecordEntry.c_str(),
                        O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
  if (fd < 0 && (errno == ENOENT || errno == ELOOP)) return std::nullopt;
  if (fd < 0) throwHost(errno, kRecordEntry);
  Fd file(fd);
  struct stat opened;
  if (::fstat(fd, &opened) != 0) throwHost(errno, kRecordEntry);
  if (!S_ISREG(opened.st_mode)) return std::nullopt;
  std::string bytes;
  if (!readAll(calls, fd, bytes)) throwHost(errno, kRecordEntry);
  return bytes;
}

// A later save of one of the files must not be undone by the record
// coming back after a power cut, so its removal is made to last.
void removeRecord(HostCalls& calls, int directoryFd) {
  if (calls.removeAt(directoryFd, kRecordEntry.c_str()) != 0 &&
      errno != ENOENT) {
    throwHost(errno, kRecordEntry);
  }
  syncDirectory(calls, directoryFd);
}

void commitAlone(FileSave save) {
  std::vector<FileSave> one;
  one.push_back(std::move(save));
  FileSave::commit(std::move(one));
}

}  // namespace

void saveTogether(HostCalls& calls, std::vector<FileSave> saves,
                  const CommitRecord& record) {
  for (FileSave& save : saves) save.finish();
  Fd dir = duplicate(saves.front().directoryFd());
  std::optional<std::string> entry;
  if (entryStatus(dir.get(), kRecordEntry)) entry = kRecordEntry;
  FileSave recordSave =
      FileSave::begin(calls, duplicate(dir.get()), entry, kRecordEntry);
  recordSave.append(record.encode());
  commitAlone(std::move(recordSave));
  FileSave::commit(std::move(saves));
  removeRecord(calls, dir.get());
}

std::optional<CommitRecord> wholeCommitRecord(HostCalls& calls,
                                              int directoryFd) {
  std::optional<std::string> bytes = recordBytes(calls, directoryFd);
  return bytes ? CommitRecord::decode(*bytes) : std::nullopt;
}

void finishCommit(HostCalls& calls, int directoryFd) {
  std::optional<std::string> bytes = recordBytes(calls, directoryFd);
  if (!bytes) return;
  if (std::optional<CommitRecord> record = CommitRecord::decode(*bytes)) {
    std::vector<FileSave> saves;
    for (const CommitRecord::File& file : record->files) {
      saves.push_back(FileSave::begin(calls, duplicate(directoryFd),
                                      findEntry(directoryFd, file.diskName),
                                      file.diskName));
      saves.back().append(file.bytes);
    }
    FileSave::commit(std::move(saves));
  }
  removeRecord(calls, directoryFd);
}

}  // namespace diskette
