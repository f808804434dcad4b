// The year-end commands, without the dialogues:
//   check [--month N] [--opening AMOUNT]
//   year [--year YYYY] [--format table|csv|ledger|xlsx|datev]
//        [--opening AMOUNT]
// Like the month reports they ask the access password first, hold drive A:
// for their whole run and only read there. `check` lists its findings as
// "MONAT, Satz R: sentence" lines, then those of the books against their
// change log (reports/log_check.h; "MONAT: ..." or "FILE: ..." where no
// record or month is concerned) and its notes ("Hinweis, ..."), then one
// line saying what was checked and one naming the log's last entry and
// its digest, or saying that the drive has no log; exit status 0 when
// nothing was found, 1 when something was.
// `year` gives the year's statement over the twelve month files, missing
// months counting as empty. Both start the cash with the cash brought
// into the year: --opening, else the setting opening_cash. Both exit 5
// when there is no month file to read, and with the other statuses of
// report_access.h (status.h names them all).
#pragma once

#include "app/report_access.h"

namespace app {

inline constexpr int kExitFindings = 1;

// Each tells what went wrong on the context's error stream and returns
// the command's exit status.
[[nodiscard]] int checkBooks(ReportContext& context,
                             const CommandArguments& arguments);
[[nodiscard]] int reportYear(ReportContext& context,
                             const CommandArguments& arguments);

/// The commands as main() runs them: `arguments` are the words after the
/// command's name.
[[nodiscard]] int runCheckCommand(const Settings& settings,
                                  const CommandArguments& arguments);
[[nodiscard]] int runYearCommand(const Settings& settings,
                                 const CommandArguments& arguments);

}  // namespace app
