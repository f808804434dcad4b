// What every report command shares: what it reaches outside itself, its
// --month option, the way in (the access password) and the way out (the
// report, whole or in pieces, to the output or a file; or why there is
// none). Each step that can fail returns a Status; the command tells it on
// the context's error stream as a "kassabuch: ..." line (tell in status.h)
// and ends with its exit status: 1 output that could not be written
// (command_output.h), 2 wrong use (no password given among them), 3 wrong
// password, 5 no report (no such month, nothing to report, a drive or file
// failure).
//
// The commands take no lock on drive A:: they only read it, through a
// ReportDiskette, and so run beside the screen program, even while it
// books into the month they read. The drive lock keeps a second screen
// program off the drive, not a reader.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/settings.h"
#include "app/status.h"
#include "app/whole_file.h"
#include "base/device_error.h"
#include "base/local_time.h"
#include "books/cost_centre_table.h"
#include "books/month_journal.h"
#include "books/vat_rates.h"
#include "diskette/data_diskette.h"
#include "printer/printer_sink.h"

namespace app {

/// What a report command reaches outside itself; the run...Command
/// functions fill it from the process, tests from fakes. Everything it
/// refers to outlives the command.
struct ReportContext {
  const Settings& settings;
  /// The answer to the password question as UTF-8, whatever the set it
  /// was typed in; nullopt when none came.
  std::function<std::optional<std::string>()> readPassword;
  /// Drive A:, only read: a ReportDiskette over the drive of the settings.
  diskette::DataDiskette& diskette;
  /// The printer of the settings; only `print` uses it.
  printer::PrinterSink* printer = nullptr;
  std::ostream& out;
  std::ostream& err;
  /// The current year: the year of drive A: when the settings name none.
  int currentYear = 2000;
  /// Whether `out` is a terminal, where no workbook's bytes belong.
  bool outIsTerminal = false;
  /// When the command runs: the time a DATEV batch was made.
  base::LocalTime now{};
};

/// The year drive A: holds (books_year, else the current year): the
/// default of every --year.
int booksYear(const ReportContext& context);
/// The rates of the VAT keys in `month` of `year`, as the settings give
/// them.
const books::KeyRates& monthRates(const ReportContext& context, int year,
                                  int month);

/// The month of --month of the command `command`; wrong use when it is
/// missing or not 1 to 12.
Outcome<int> monthOf(const CommandOptions& options, std::string_view command);
/// The year of --year of the command `command`, booksYear when it is
/// missing; wrong use when it is not 1 to 9999.
Outcome<int> yearOf(const ReportContext& context, const CommandOptions& options,
                    std::string_view command);

/// kExitNoReport: why there is no report.
Status noReport(std::string message);
/// kExitNoReport: the month has no file on drive A:.
Status noJournal(int month);
/// The options of the command `name`, checked against its line in the
/// command table; a word that is not an option is wrong use when the
/// command takes no words.
Outcome<CommandOptions> readOptions(std::string_view name,
                                    const CommandArguments& arguments);

/// Done when the password is right.
Status takeAccess(ReportContext& context);
/// A device failure as a sentence for the error stream; a drive or printer
/// that is not ready is named by the path or command tried.
std::string failureText(const Settings& settings,
                        const base::DeviceError& error);

/// Runs `work` (a Status of the report) once access is taken; a device
/// failure closes the files and ends it with kExitNoReport.
template <typename Work>
Status withAccess(ReportContext& context, Work work) {
  if (Status access = takeAccess(context); !access.ok()) return access;
  try {
    return work();
  } catch (const base::DeviceError& error) {
    context.diskette.abandonAllFiles();
    std::string text = failureText(context.settings, error);
    // What a print command said tells the user why it failed; else the
    // failure itself does (a full device, a command that cannot start).
    if (error.code() == base::kPrinterNotReady && context.printer != nullptr) {
      std::string said = context.printer->failureOutput();
      text += ": " + (said.empty() ? std::string(error.what()) : said);
    }
    return noReport(text);
  }
}

/// "MÄRZ (month 3)", UTF-8.
std::string monthText(int month);
/// The month file if it is on the drive, opened only for reading; the
/// readers' usual opening would create a missing one.
std::optional<books::MonthJournal> openMonth(diskette::DataDiskette& diskette,
                                             std::string_view monthName);
/// The bookings of the month in record order, its file closed again;
/// nullopt when the month has no file on the drive.
std::optional<std::vector<books::JournalRecord>> readBookings(
    diskette::DataDiskette& diskette, std::string_view monthName);
/// The last booking the month in `journal` counts
/// (MonthJournal::lastBooking); no report, naming the check that tells
/// more, where the month file is damaged (the drive's files closed then).
Outcome<long> lastBookingOf(ReportContext& context,
                            books::MonthJournal& journal, int month);
/// All that the drive holds of the cost centres; missing files leave what
/// they would have given empty.
books::CostCentreTable centresOnDrive(diskette::DataDiskette& diskette);

/// `text` whole on the context's output when `outputFile` is empty, else
/// as the whole of that file.
Status deliver(ReportContext& context, const std::string& outputFile,
               const std::string& text);

/// A report made as the months are read, handed on in large pieces so
/// that neither the months nor the report is held whole: to the context's
/// output when `outputFile` is empty, else into that file, which takes the
/// place of the old one only once the report is complete.
class ExportStream {
 public:
  ExportStream(ReportContext& context, const std::string& outputFile);

  std::string& text() { return text_; }
  /// Hands the text on once it is a piece long.
  void pass() {
    if (text_.size() >= kPiece) handOn();
  }
  /// Hands on the rest.
  Status finish();

 private:
  static constexpr std::size_t kPiece = 1 << 16;

  void handOn();

  ReportContext& context_;
  std::string outputFile_;
  std::unique_ptr<ReplacingFile> file_;
  std::string text_;
};

/// Runs a report command on the drive and printer of the settings (the
/// printer only when `printing`), with the password asked at the terminal
/// or read from standard input, reports on standard output and messages
/// on standard error; returns the command's exit status.
[[nodiscard]] int runReport(
    const Settings& settings, const CommandArguments& arguments,
    int (*command)(ReportContext&, const CommandArguments&), bool printing);

}  // namespace app
