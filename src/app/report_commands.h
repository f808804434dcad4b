// The month reports as commands, without the dialogues:
//   export --month N [--year YYYY] [--format csv|ledger|xlsx|datev]
//          [--output FILE]
//   vat --month N [--format table|csv]
//   print journal|distribution --month N [--first-page P]
// Each checks the access password first (from the terminal without echo,
// or the first line of standard input), then holds drive A: for its whole
// run, and only reads there: a month without a file is reported, never
// created. Reports go to standard output (or FILE), messages to standard
// error; the output is closed before a command says it is done. Exit
// status: 0 done, 1 the report could not be written (standard output or
// FILE, told with the reason), 2 wrong use, 3 wrong password, 5 no report
// (no such month, no bookings to print, no cost centres, printer not
// ready, drive or file failure), 6 drive A: in use by another program,
// 128 + n when signal n stopped `print` (its printer command ended
// first, see stop_signals.h).
#pragma once

#include "app/report_access.h"

namespace app {

// Each tells what went wrong on the context's error stream and returns
// the command's exit status.
[[nodiscard]] int exportMonth(ReportContext& context,
                              const CommandArguments& arguments);
[[nodiscard]] int reportVat(ReportContext& context,
                            const CommandArguments& arguments);
/// Sends the same bytes as menu choice 4 or 5 would for that month and
/// first page (1 without --first-page), as one print job.
[[nodiscard]] int printMonth(ReportContext& context,
                             const CommandArguments& arguments);

/// The commands as main() runs them: `arguments` are the words after the
/// command's name.
[[nodiscard]] int runExportCommand(const Settings& settings,
                                   const CommandArguments& arguments);
[[nodiscard]] int runVatCommand(const Settings& settings,
                                const CommandArguments& arguments);
[[nodiscard]] int runPrintCommand(const Settings& settings,
                                  const CommandArguments& arguments);

}  // namespace app
