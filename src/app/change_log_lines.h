// The change log read line by line for `check`, a record at a time, so
// that a year's log is never held whole. Lines end in LF (a CR before it
// is not part of the line); a last piece without one is a line cut short.
// Every failure of the drive throws base::DeviceError.
#pragma once

#include <optional>
#include <string>

#include "diskette/data_diskette.h"
#include "reports/log_check.h"

namespace app {

/// The log's first line, where it has a whole one; nullopt otherwise (no
/// log, or one whose first append was cut short).
std::optional<std::string> firstLogLine(diskette::DataDiskette& diskette);

/// Hands every line of the log to `check`, in order. A drive without a
/// log hands none.
void readLogInto(diskette::DataDiskette& diskette, reports::LogCheck& check);

}  // namespace app
