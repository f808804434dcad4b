// The failure of a screen, printer or file operation, carrying the code that
// the error trap decides on. Every device failure of the program is thrown
// as a DeviceError; nothing below the trap catches one except around a step
// that has a planned continuation.
#pragma once

#include <stdexcept>
#include <string>

namespace base {

/// The codes the program knows by name; any other failure keeps its own.
enum ErrorCode : int {
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kWriteProtected = 70,
  kDriveNotReady = 71,
  kPrinterNotReady = 27,
  // The program's own codes for files it did not write and cannot read
  // sensibly; the trap shows a message and keeps the file as it is.
  kDamagedMonthFile = 100,
  kDamagedCountFile = 101,
  // Something other than a plain file of the program's where a file of
  // drive A: should be (a link, a directory, a FIFO, a device); the error
  // names the file.
  kDamagedFile = 102,
  // Another program holds the drive directory; nothing was touched.
  kDriveInUse = 103,
};

class DeviceError : public std::runtime_error {
 public:
  /// `detail` says, for logs and tests, what failed (a host path, errno
  /// text); it is never shown on the program's screen.
  DeviceError(int code, const std::string& detail)
      : std::runtime_error(detail), code_(code) {}
  /// `fileName`: the file of drive A: the failure concerns, as the
  /// diskette names it (code page 437, without "A:").
  DeviceError(int code, const std::string& detail, std::string fileName)
      : std::runtime_error(detail),
        code_(code),
        fileName_(std::move(fileName)) {}

  int code() const { return code_; }
  /// Empty when the failure names no file.
  const std::string& fileName() const { return fileName_; }

 private:
  int code_;
  std::string fileName_;
};

}  // namespace base
