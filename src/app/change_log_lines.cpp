/*
 * Reads the change log from the diskette record by record and cuts it into lines, which may run
 * across record borders. forEachLine does the reading and hands each line to a callback whose
 * answer says whether to go on; firstLogLine stops after one, readLogInto takes them all.
 */
#include "app/change_log_lines.h"

#include <algorithm>
#include <string_view>

#include "base/device_error.h"
#include "books/change_log.h"

namespace app {
namespace {

constexpr long kRecordBytes = static_cast<long>(diskette::kRecordSize);

// Calls `each(line, ended)` for the log's lines until it returns false.
// The log is open as books::kLogFileNumber meanwhile.
template <typename Each>
void forEachLine(diskette::DataDiskette& diskette, Each each) {
  // Opening has a try of its own: a log that is not there simply gives no lines, and no file is
  // open yet that would have to be closed.
  try {
    diskette.openRecordFile(books::kLogFileNumber, books::changeLogFileName(),
                            diskette::RecordAccess::kReadExisting);
  } catch (const base::DeviceError& error) {
    if (error.code() == base::kFileNotFound) return;
    throw;
  }
  try {
    const long bytes = diskette.byteCount(books::kLogFileNumber);
    std::string line;
    bool more = true;
    for (long r = 1; more && (r - 1) * kRecordBytes < bytes; ++r) {
      const diskette::Record record =
          diskette.readRecord(books::kLogFileNumber, r);
      // The last record is cut at the file's byte count, so bytes past the log's end are not taken
      // as text.
      std::string_view piece(reinterpret_cast<const char*>(record.data()),
                             static_cast<std::size_t>(std::min(
                                 kRecordBytes, bytes - (r - 1) * kRecordBytes)));
      for (std::size_t end; more && (end = piece.find('\n')) !=
                                        std::string_view::npos;) {
        line.append(piece.substr(0, end));
        // The CR is looked for in the joined line, as it may have ended the record before.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        more = each(std::string_view(line), true);
        line.clear();
        piece.remove_prefix(end + 1);
      }
      line.append(piece);
    }
    if (more && !line.empty()) each(std::string_view(line), false);
    diskette.closeFile(books::kLogFileNumber);
  } catch (const base::DeviceError&) {
    diskette.closeFile(books::kLogFileNumber);
    throw;
  }
}

}  // namespace

std::optional<std::string> firstLogLine(diskette::DataDiskette& diskette) {
  std::optional<std::string> first;
  forEachLine(diskette, [&first](std::string_view line, bool ended) {
    if (ended) first = std::string(line);
    return false;
  });
  return first;
}

void readLogInto(diskette::DataDiskette& diskette, reports::LogCheck& check) {
  forEachLine(diskette, [&check](std::string_view line, bool ended) {
    check.logLine(line, ended);
    return true;
  });
}

}  // namespace app
