// The month reports as commands, without the dialogues:
//   export --month N [--year YYYY] [--format csv|ledger] [--output FILE]
//   vat --month N [--format table|csv]
//   print journal|distribution --month N [--first-page P]
// Each checks the access password first (from the terminal without echo,
// or the first line of standard input), then holds drive A: for its whole
// run, and only reads there: a month without a file is reported, never
// created. Reports go to standard output (or FILE), messages to standard
// error. Exit status: 0 done, 2 wrong use, 3 wrong password, 5 no report
// (no such month, no bookings to print, no cost centres, printer not
// ready, drive or file failure), 6 drive A: in use by another program.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "diskette/data_diskette.h"
#include "printer/printer_sink.h"

namespace app {

using CommandArguments = std::vector<std::string>;

inline constexpr int kExitWrongUse = 2;
inline constexpr int kExitWrongPassword = 3;
inline constexpr int kExitNoReport = 5;
inline constexpr int kExitDriveHeld = 6;

/// What a report command reaches outside itself; the run...Command
/// functions fill it from the process, tests from fakes. Everything it
/// refers to outlives the command.
struct ReportContext {
  const Settings& settings;
  /// The answer to the password question; nullopt when none came.
  std::function<std::optional<std::string>()> readPassword;
  /// Holds drive A: until the command ends; false when another program
  /// holds it.
  std::function<bool()> lockDrive;
  diskette::DataDiskette& diskette;
  /// The printer of the settings; only `print` uses it.
  printer::PrinterSink* printer = nullptr;
  std::ostream& out;
  std::ostream& err;
  /// The year of the ledger export's dates without --year.
  int currentYear = 2000;
};

int exportMonth(ReportContext& context, const CommandArguments& arguments);
int reportVat(ReportContext& context, const CommandArguments& arguments);
/// Sends the same bytes as menu choice 4 or 5 would for that month and
/// first page (1 without --first-page), as one print job.
int printMonth(ReportContext& context, const CommandArguments& arguments);

/// The commands as main() runs them: `arguments` are the words after the
/// command's name.
int runExportCommand(const Settings& settings,
                     const CommandArguments& arguments);
int runVatCommand(const Settings& settings, const CommandArguments& arguments);
int runPrintCommand(const Settings& settings,
                    const CommandArguments& arguments);

}  // namespace app
