// `check`'s side of the change log: the files of the books handed to a
// reports::LogCheck as they are read, the log read after them a record at
// a time (a year's log is never held whole), and the months the log asks
// for again. Lines of the log end in LF (a CR before it is not part of
// the line); a last piece without one is a line too. Every failure
// of the drive throws base::DeviceError; nothing is written.
#pragma once

#include <optional>
#include <string>

#include "books/month_journal.h"
#include "diskette/data_diskette.h"
#include "reports/log_check.h"
#include "reports/month_check.h"

namespace app {

/// The log's first line; nullopt when there is no log or an empty one.
/// Read before the files.
std::optional<std::string> firstLogLine(diskette::DataDiskette& diskette);

/// Hands the month in `journal` (open, measured by nobody yet), which it
/// closes, to `log` where it wants the month and to `check` where there
/// is one: each record is read once.
void readJournal(int month, books::MonthJournal& journal,
                 reports::MonthCheck* check, reports::LogCheck& log);

/// The cost-centre files' digests, for a check of every month.
void handCentreFiles(diskette::DataDiskette& diskette, reports::LogCheck& log);

/// Once the files are handed over: reads the log into `log`, hands over
/// again what it asks for, and gives its verdict.
reports::LogVerdict finishLogCheck(diskette::DataDiskette& diskette,
                                   reports::LogCheck& log);

/// The whole check of the drive against its log, without the month
/// checks: every month file `shown` names (0: all, and the cost-centre
/// files), then the log.
reports::LogVerdict verifyChangeLog(diskette::DataDiskette& diskette,
                                    int shown = 0);

/// The log's length in bytes; 0 when there is none.
long logBytes(diskette::DataDiskette& diskette);

/// `verdict` taken by a check that began when the log was
/// `logBytesBefore` long. Where it has findings and the log grew
/// meanwhile, the screen program stored beside the check, maybe more than
/// one change into a file between the check's reading of it and of the
/// log, which reads as bookings missing: the log check runs again
/// (verifyChangeLog) until the log holds still over one, a few times at
/// most, and the last verdict counts.
reports::LogVerdict settledVerdict(diskette::DataDiskette& diskette, int shown,
                                   reports::LogVerdict verdict,
                                   long logBytesBefore);

/// check's last line: the log's last entry with its time and digest, or
/// that the drive has no change log.
std::string lastEntryLine(const reports::LogVerdict& verdict);

}  // namespace app
