// Several files of the drive saved as one, even across a power cut,
// through their commit record (commit_record.h) beside them: every file is
// written and on the disk first; then the record is written to a temporary
// file, put on the disk and renamed into place, the moment the save is
// done; then the files are renamed into place and the record removed, the
// directory synced after each step. Cut off before the record's rename the
// old files stand, after it the record stands for the new ones: readers
// take the files it holds from it, and the next change of the drive puts
// them in place (finishCommit). A record cut short while it was written
// saved nothing. Anything but a plain file under the record's name is
// nobody's record and is left alone. Every call that reads or changes
// the drive goes through HostCalls; failures throw base::DeviceError with
// the code of the host's errno (fileErrorCode).
#pragma once

#include <optional>
#include <vector>

#include "diskette/commit_record.h"
#include "diskette/file_save.h"
#include "diskette/host_calls.h"

namespace diskette {

/// Puts `saves` in place as one save. Requires: two or more saves begun
/// in one directory, and `record` holding each one's disk name and all
/// the bytes appended to it.
void saveTogether(HostCalls& calls, std::vector<FileSave> saves,
                  const CommitRecord& record);

/// The save that a whole record in the directory open as `directoryFd`
/// stands for; nullopt when there is none or one cut short. Reads only.
std::optional<CommitRecord> wholeCommitRecord(HostCalls& calls,
                                              int directoryFd);

/// For an operation about to change the drive: puts the files of a whole
/// record in place and removes it, or removes one cut short.
void finishCommit(HostCalls& calls, int directoryFd);

}  // namespace diskette
