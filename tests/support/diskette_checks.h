// Small helpers of the drive tests: the code a diskette operation fails
// with, and a record of one byte throughout.
#pragma once

#include <cstdint>
#include <functional>

#include "base/device_error.h"
#include "diskette/data_diskette.h"

namespace support {

/// The DeviceError code `operation` throws; 0 when it throws none.
inline int codeOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const base::DeviceError& error) {
    return error.code();
  }
  return 0;
}

inline diskette::Record filled(std::uint8_t byte) {
  diskette::Record record;
  record.fill(byte);
  return record;
}

}  // namespace support
