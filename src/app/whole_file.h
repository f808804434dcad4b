// Whole files of the host that the program reads or writes in one piece:
// the settings file, the spool file and PDF of `render`, the export's
// --output. A file written here takes the place of the old one only when
// it is complete, so a failure or an interruption leaves the old file as
// it was and no half-written one under its name; once it is in place, a
// power cut keeps it. A failure is a Status::systemError with the errno of
// the call that failed. Every change goes through diskette::HostCalls, as
// the drive's do, so a test can stand in for the host.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "app/status.h"
#include "diskette/host_calls.h"

namespace app {

enum class FileMode {
  /// 0600: the settings, which hold the password hash.
  kPrivate,
  /// 0666 less the umask, as any file the user writes.
  kShared,
};

/// All of `path`; the errno ENOENT for a missing file, EFBIG when it
/// holds more than `limit` bytes.
Outcome<std::string> readWholeFile(
    const std::string& path,
    std::size_t limit = std::numeric_limits<std::size_t>::max());

/// Reads `fd` to its end, as readWholeFile; `fd` stays open.
Outcome<std::string> readWholeStream(
    int fd, std::size_t limit = std::numeric_limits<std::size_t>::max());

/// A new file for `path`, written beside it under a temporary name and
/// renamed over it by commit(); dropped without commit() it is removed
/// and `path` stays as it was. A symbolic link keeps pointing where it
/// did, to the new file. Where `path` is not a regular file (a terminal,
/// /dev/null, a pipe), the bytes go straight into it. `calls` must
/// outlive the file.
class ReplacingFile {
 public:
  ReplacingFile(const std::string& path, FileMode mode,
                diskette::HostCalls& calls = diskette::systemHostCalls());
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  /// Appends `bytes`; after the first failure nothing more is written.
  void write(std::string_view bytes);
  /// Flushes the file to the disk, puts it in place and flushes its
  /// directory, so the new file is the one a power cut leaves; fails with
  /// the first errno met since the file was opened.
  Status commit();

 private:
  void createTemporary(mode_t permissions);

  diskette::HostCalls* calls_;
  std::string target_;
  std::string name_;       // target_'s last part, inside directory_
  int directory_ = -1;     // where target_ is; -1 when writing straight in
  std::string temporary_;  // inside directory_; empty once in place
  int fd_ = -1;
  int error_ = 0;
};

/// `bytes` as the whole of `path`, through a ReplacingFile.
Status writeWholeFile(const std::string& path, std::string_view bytes,
                      FileMode mode,
                      diskette::HostCalls& calls = diskette::systemHostCalls());

}  // namespace app
