// The host's own file calls for the host diskette, with failures staged by
// a test: the next call of a kind fails with a chosen errno and does
// nothing, and a test can look at the drive right before a call is made.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "diskette/host_calls.h"

namespace support {

class StagedHostCalls : public diskette::HostCalls {
 public:
  enum class Step {
    kCreate,         // opening or creating a file for writing
    kRead,           // reading a file's bytes
    kWrite,          // writing bytes (a save's temporary file, a record)
    kSyncFile,       // fsync of a file
    kChangeMode,     // giving a saved file the old one's permissions
    kRename,         // putting a saved file in place of the old one
    kSyncDirectory,  // fsync of the directory after its entries changed
    kRemove,         // deleting a file
    kMakeDirectory,  // making a folder (the kept folder, the first start's)
  };

  /// The next call of `step` fails with `hostError`, as if the host had
  /// refused it.
  void failNext(Step step, int hostError) { fault_ = {step, hostError}; }
  /// Runs before every call, with the call's kind.
  std::function<void(Step)> before;
  /// The kinds of the calls made so far, in order (failed ones too).
  std::vector<Step> log;

  int openAt(int directoryFd, const char* name, int flags,
             mode_t mode) override;
  ssize_t read(int fd, void* buffer, std::size_t size) override;
  ssize_t readAt(int fd, void* buffer, std::size_t size, off_t offset) override;
  ssize_t write(int fd, const void* data, std::size_t size) override;
  ssize_t writeAt(int fd, const void* data, std::size_t size,
                  off_t offset) override;
  int syncFile(int fd) override;
  int syncDirectory(int fd) override;
  int changeMode(int fd, mode_t mode) override;
  int renameAt(int fromDirectoryFd, const char* from, int toDirectoryFd,
               const char* to) override;
  int removeAt(int directoryFd, const char* name) override;
  int mkdirAt(int directoryFd, const char* name, mode_t mode) override;

 private:
  /// Notes the call; true (errno set) when it is the staged failure.
  bool refused(Step step);

  std::optional<std::pair<Step, int>> fault_;
};

}  // namespace support
