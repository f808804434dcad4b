// TODO(issue 3): the real drive directory; until then the drive is never
// ready, so the program stays safe.
#include "console/host_diskette.h"

#include "console/device_error.h"

namespace console {

// Has no fields, but must be complete before the constructor makes one.
struct HostDiskette::Impl {};

namespace {
// Being noreturn, it lets the methods below that return a value consist of this call alone.
[[noreturn]] void notReady() {
  throw DeviceError(ErrorCode::kDriveNotReady, "not built yet");
}
}  // namespace

HostDiskette::HostDiskette(std::string directory)
    : directory_(std::move(directory)), impl_(std::make_unique<Impl>()) {}
HostDiskette::~HostDiskette() = default;
void HostDiskette::openSequential(int, char, std::string_view) { notReady(); }
void HostDiskette::openRecordFile(int, std::string_view, RecordAccess) {
  notReady();
}
std::string HostDiskette::readTextLine(int) { notReady(); }
std::string HostDiskette::readItem(int) { notReady(); }
bool HostDiskette::atEnd(int) { notReady(); }
void HostDiskette::writeTextLine(int, std::string_view) { notReady(); }
Record HostDiskette::readRecord(int, long) { notReady(); }
void HostDiskette::writeRecord(int, long, const Record&) { notReady(); }
long HostDiskette::recordCount(int) { notReady(); }
void HostDiskette::flushToDisk(int) { notReady(); }
// Closing, abandoning and resetting return quietly where the other operations throw. No open
// succeeds, so there is nothing to close, and a caller cleaning up after a DeviceError does not
// meet a second one.
void HostDiskette::closeFile(int) {}
void HostDiskette::closeAllFiles() {}
void HostDiskette::abandonAllFiles() noexcept {}
void HostDiskette::resetDiskette() {}
void HostDiskette::deleteFile(std::string_view) { notReady(); }

// Gives an object for any directory without looking at it, so the result is never null.
std::unique_ptr<DriveLock> DriveLock::acquire(const std::string&) {
  return std::unique_ptr<DriveLock>(new DriveLock(-1));
}
DriveLock::~DriveLock() = default;

}  // namespace console
