// The least a month report can cost, measured beside the report in the
// same run: the month file's records read one by one through the drive,
// and as many output bytes appended to memory as the report produces. A
// report within a small multiple of this does no needless work per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "diskette/data_diskette.h"

namespace bench {

/// Reads records 1 to `records` of `fileName` as file 1 of `diskette`
/// and appends `outputBytes` bytes to `buffer` (cleared first), one equal
/// share after each record. Closes the file. Returns a checksum of the
/// bytes read, so that the compiler cannot drop the reading.
inline std::uint64_t readAndAppendFloor(diskette::DataDiskette& diskette,
                                        std::string_view fileName, long records,
                                        std::size_t outputBytes,
                                        std::string& buffer) {
  buffer.clear();
  std::size_t share = records > 0 ? outputBytes / records : 0;
  const std::string piece(share + 1, 'x');
  diskette.openRecordFile(1, fileName, diskette::RecordAccess::kReadOnly);
  std::uint64_t sum = 0;
  for (long r = 1; r <= records; ++r) {
    diskette::Record record = diskette.readRecord(1, r);
    sum += record[0] + record[diskette::kRecordSize - 1];
    buffer.append(piece, 0, share);
  }
  buffer.append(outputBytes - buffer.size(), 'x');  // the remainder
  diskette.closeFile(1);
  return sum + buffer.size();
}

}  // namespace bench
