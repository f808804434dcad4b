#include "app/report_commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string_view>

#include "app/command_output.h"
#include "app/datev_export.h"
#include "app/datev_settings.h"
#include "app/locale_text.h"
#include "app/stop_signals.h"
#include "app/xlsx_workbook.h"
#include "base/blanks.h"
#include "base/cp437.h"
#include "base/device_error.h"
#include "base/translation.h"
#include "books/booking_dates.h"
#include "books/cost_centre_table.h"
#include "books/month_journal.h"
#include "printer/printer.h"
#include "printouts/condensed_print.h"
#include "printouts/distribution_job.h"
#include "printouts/journal_print_job.h"
#include "reports/ledger_journal.h"
#include "reports/month_export.h"
#include "reports/vat_report.h"
#include "reports/workbook.h"
#include "screen/console.h"
#include "ui/run_state.h"

namespace app {
namespace {

constexpr std::string_view kVatTitle = "Umsatzsteuer ";

// --- reading drive A: -----------------------------------------------------

// As journal entry reads them: a missing count or short-name file means
// no cost centres.
books::CostCentreTable shortNames(diskette::DataDiskette& diskette) {
  books::CostCentreTable centres;
  try {
    centres.loadCount(diskette);
    centres.loadShortNamesByCount(diskette);
  } catch (const base::DeviceError& error) {
    if (error.code() != base::kFileNotFound) throw;
    centres.centreCount = 0;
  }
  diskette.closeAllFiles();
  return centres;
}

// --- export ---------------------------------------------------------------

// An export written into the drive directory would stand there as a file
// of the diskette, and could replace one.
bool insideDrive(const std::string& file, const std::string& drive) {
  namespace fs = std::filesystem;
  fs::path parent = fs::path(file).parent_path();
  if (parent.empty()) parent = ".";
  std::error_code ignored;
  return fs::equivalent(parent, drive, ignored);
}

enum class ExportFormat { kCsv, kLedger, kXlsx, kDatev };

struct ExportRequest {
  int month = 1;
  int year = 2000;
  /// False when the year is the current one, taken without --year because
  /// the settings name no books_year.
  bool yearGiven = false;
  /// The rates of the VAT keys in that month.
  books::KeyRates rates = books::kDeliveredRates;
  ExportFormat format = ExportFormat::kCsv;
  bool byteOrderMark = false;
  std::string outputFile;
};

// Tells what the dates of the export could not say by themselves: the year
// when none was given, and each date that names no day, all before the
// export, as when it was made whole.
void tellDates(ReportContext& context, const ExportRequest& request,
               books::MonthJournal& journal, long last,
               books::JournalRecord& booking) {
  if (!request.yearGiven) {
    context.err << "kassabuch: "
                << base::fill(base::tr("no --year given; the dates are in {1}"),
                              {std::to_string(request.year)})
                << '\n';
  }
  books::BookingDates dates(request.month, request.year);
  for (long r = books::kFirstBookingRecord; r <= last; ++r) {
    journal.readBooking(r, booking);
    if (auto warning = reports::dateWarning(dates, booking.date, r)) {
      context.err << "kassabuch: " << *warning << '\n';
    }
  }
}

// The workbook holds the month whole; its largest is a few megabytes.
Status exportWorkbook(ReportContext& context, const ExportRequest& request,
                      books::MonthJournal& journal, long last,
                      const books::CostCentreTable& centres) {
  reports::MonthBookings month{request.month,
                               request.year,
                               {},
                               books::kFirstBookingRecord,
                               request.rates};
  if (last >= books::kFirstBookingRecord) {
    month.bookings.resize(static_cast<std::size_t>(last - 1));
  }
  for (long r = books::kFirstBookingRecord; r <= last; ++r) {
    journal.readBooking(r, month.bookings[r - books::kFirstBookingRecord]);
  }
  journal.close();
  Outcome<std::string> bytes =
      xlsxWorkbookBytes({reports::bookingsSheet(month, centres),
                         reports::vatSheet(reports::vatReport(month))});
  if (!bytes.ok()) {
    return noReport(
        base::fill(base::tr("no workbook: {1}"), {bytes.status().message()}));
  }
  return deliver(context, request.outputFile, *bytes);
}

// The csv or the ledger journal, handed on in pieces as the bookings are
// read.
Status exportText(ReportContext& context, const ExportRequest& request,
                  books::MonthJournal& journal, long last,
                  const books::CostCentreTable& centres,
                  books::JournalRecord& booking) {
  bool ledger = request.format == ExportFormat::kLedger;
  reports::LedgerExporter ledgerExporter(request.month, request.year, centres,
                                         request.rates);
  reports::CsvExporter csvExporter(request.month, request.year, centres);
  ExportStream stream(context, request.outputFile);
  if (ledger) {
    // The declarations name every account the month posts to.
    reports::LedgerChart chart;
    for (long r = books::kFirstBookingRecord; r <= last; ++r) {
      journal.readBooking(r, booking);
      ledgerExporter.addAccounts(chart, booking, r);
    }
    reports::appendLedgerDeclarations(stream.text(), chart);
  } else {
    if (request.byteOrderMark) stream.text() += reports::kUtf8ByteOrderMark;
    reports::CsvExporter::appendHeader(stream.text());
  }
  for (long r = books::kFirstBookingRecord; r <= last; ++r) {
    journal.readBooking(r, booking);
    if (ledger) {
      ledgerExporter.append(stream.text(), booking, r);
    } else {
      csvExporter.appendRow(stream.text(), booking, r);
    }
    stream.pass();
  }
  journal.close();
  return stream.finish();
}

// The DATEV batch of the month, one file per month as DATEV recommends.
Status exportDatev(ReportContext& context, const ExportRequest& request,
                   books::MonthJournal& journal, long last,
                   books::JournalRecord& booking) {
  reports::DatevPeriod period{request.year, request.month, request.month};
  Status written = writeDatevBatch(
      context, period, request.outputFile, context.settings.openingCash,
      [&](auto begin, auto each, bool) {
        begin(request.month);
        for (long r = books::kFirstBookingRecord; r <= last; ++r) {
          journal.readBooking(r, booking);
          each(request.month, r, booking);
        }
        return Status();
      });
  journal.close();
  return written;
}

// The month's export, read booking by booking.
Status streamExport(ReportContext& context, const ExportRequest& request) {
  std::string_view name = books::monthNameOf(request.month);
  {
    // Missing or damaged months are told before anything is written; the
    // short names are read while the month file is closed.
    std::optional<books::MonthJournal> journal =
        openMonth(context.diskette, name);
    if (!journal) return noJournal(request.month);
    journal->lastBooking();
    journal->close();
  }
  books::CostCentreTable centres = shortNames(context.diskette);
  std::optional<books::MonthJournal> journal =
      openMonth(context.diskette, name);
  if (!journal) return noJournal(request.month);
  long last = journal->lastBooking();
  books::JournalRecord booking;
  tellDates(context, request, *journal, last, booking);
  if (request.format == ExportFormat::kXlsx) {
    return exportWorkbook(context, request, *journal, last, centres);
  }
  if (request.format == ExportFormat::kDatev) {
    return exportDatev(context, request, *journal, last, booking);
  }
  return exportText(context, request, *journal, last, centres, booking);
}

Outcome<ExportFormat> exportFormat(const CommandOptions& options) {
  std::string format = options.valueOr(kFormatOption, "csv");
  if (format == "csv") return ExportFormat::kCsv;
  if (format == "ledger") return ExportFormat::kLedger;
  if (format == "xlsx") return ExportFormat::kXlsx;
  if (format == "datev") return ExportFormat::kDatev;
  return Status::wrongUse(
      base::tr("export: --format takes csv, ledger, xlsx or datev"));
}

// The file of --output; "" for standard output.
Outcome<std::string> exportOutput(const ReportContext& context,
                                  const CommandOptions& options,
                                  ExportFormat format) {
  // "-" is standard output, as without --output.
  std::string file = options.valueOr(kOutputOption, "");
  if (file == "-") file.clear();
  if (format == ExportFormat::kXlsx && file.empty() && context.outIsTerminal) {
    return Status::wrongUse(
        base::tr("export: a workbook goes to --output FILE or into a pipe, "
                 "not to the terminal"));
  }
  // Windows-1252 on a UTF-8 terminal is a garbled batch nobody imports.
  if (format == ExportFormat::kDatev && file.empty() && context.outIsTerminal) {
    return Status::wrongUse(
        base::tr("export: a DATEV batch goes to --output FILE or into a "
                 "pipe, not to the terminal"));
  }
  if (!file.empty() && insideDrive(file, context.settings.driveA)) {
    return Status::wrongUse(
        base::tr("export: --output must not lie on drive A:"));
  }
  return file;
}

Outcome<ExportRequest> exportRequest(const ReportContext& context,
                                     const CommandArguments& arguments) {
  Outcome<CommandOptions> options = readOptions("export", arguments);
  if (!options.ok()) return options.status();
  Outcome<int> month = monthOf(*options, "export");
  if (!month.ok()) return month.status();
  ExportRequest request;
  request.month = *month;
  request.yearGiven =
      options->has(kYearOption) || context.settings.booksYear != 0;
  Outcome<int> year = yearOf(context, *options, "export");
  if (!year.ok()) return year.status();
  request.year = *year;
  request.rates = monthRates(context, request.year, request.month);
  Outcome<ExportFormat> format = exportFormat(*options);
  if (!format.ok()) return format.status();
  request.format = *format;
  request.byteOrderMark = options->has(kByteOrderMarkOption);
  if (request.byteOrderMark && request.format != ExportFormat::kCsv) {
    return Status::wrongUse(base::tr("export: --bom is for the csv only"));
  }
  // A spreadsheet's dates begin with 1900.
  if (request.format == ExportFormat::kXlsx && request.year < 1900) {
    return Status::wrongUse(
        base::tr("export: a workbook's year is 1900 or later"));
  }
  if (request.format == ExportFormat::kDatev) {
    Status ready = datevBatchReady(context.settings.datev, "export");
    if (!ready.ok()) return ready;
  }
  Outcome<std::string> output = exportOutput(context, *options, request.format);
  if (!output.ok()) return output.status();
  request.outputFile = *output;
  return request;
}

Status exportCommand(ReportContext& context,
                     const CommandArguments& arguments) {
  Outcome<ExportRequest> request = exportRequest(context, arguments);
  if (!request.ok()) return request.status();
  return withAccess(context, [&] { return streamExport(context, *request); });
}

// --- vat ------------------------------------------------------------------

Status writeVat(ReportContext& context, int month, bool csv) {
  std::string_view name = books::monthNameOf(month);
  auto bookings = readBookings(context.diskette, name);
  if (!bookings) return noJournal(month);
  int year = booksYear(context);
  reports::MonthBookings monthBookings{month, year, std::move(*bookings),
                                       books::kFirstBookingRecord,
                                       monthRates(context, year, month)};
  reports::VatReport report = reports::vatReport(monthBookings);
  if (csv) return deliver(context, "", reports::vatCsv(report));
  std::string title = std::string(kVatTitle) + base::cp437ToUtf8(name);
  TextInLocale inLocale(context.out);
  return deliver(context, "", reports::vatTable(report, title));
}

Status vatCommand(ReportContext& context, const CommandArguments& arguments) {
  Outcome<CommandOptions> options = readOptions("vat", arguments);
  if (!options.ok()) return options.status();
  Outcome<int> month = monthOf(*options, "vat");
  if (!month.ok()) return month.status();
  std::string format = options->valueOr(kFormatOption, "table");
  if (format != "table" && format != "csv") {
    return Status::wrongUse(base::tr("vat: --format takes table or csv"));
  }
  return withAccess(context,
                    [&] { return writeVat(context, *month, format == "csv"); });
}

// --- print ----------------------------------------------------------------

struct PrintRequest {
  /// Menu choice 4, else 5.
  bool journal = true;
  int month = 1;
  double firstPage = 1;
};

// The dialogue-free print jobs take a ui::RunState; nothing of them reads a
// key or needs a terminal.
class SilentBackend : public screen::ConsoleBackend {
 public:
  std::optional<std::string> nextKey(bool wait) override {
    if (wait) throw std::logic_error("a print command waited for a key");
    return std::nullopt;
  }
  void present(const screen::VirtualScreen&) override {}
  void bell() override {}
  base::LocalTime now() override { return {}; }
  void pause(int) override {}
};

bool hasBookings(diskette::DataDiskette& diskette, std::string_view name) {
  std::optional<books::MonthJournal> journal = openMonth(diskette, name);
  if (!journal) return false;
  long last = journal->lastBooking();
  journal->close();
  return last >= books::kFirstBookingRecord;
}

// How menu choice 5 loads the table; false when no cost centres are set
// up on the drive.
bool loadHeadings(diskette::DataDiskette& diskette,
                  books::CostCentreTable& centres) {
  try {
    centres.loadCount(diskette);
    centres.loadHeadingsByCount(diskette);
  } catch (const base::DeviceError& error) {
    if (error.code() != base::kFileNotFound) throw;
    diskette.closeAllFiles();
    return false;
  }
  return true;
}

// One print job of the same bytes as the dialogue; ended even when the
// printout broke off, as the menu ends it, so what was printed arrives.
Status sendPrintJob(ReportContext& context, const PrintRequest& request,
                    const books::CostCentreTable& centres) {
  SilentBackend backend;
  screen::Console console(backend);
  printer::Printer printer(*context.printer);
  ui::RunState state(console, printer, context.diskette);
  state.centres = centres;
  state.monthName = books::monthNameOf(request.month);
  std::string_view label = request.journal ? "journal" : "distribution";
  bool printed = false;
  try {
    printouts::startCondensedPrint(printer);
    if (request.journal) {
      printed =
          printouts::printJournalJob(state, state.monthName, request.firstPage);
    } else {
      printed = printouts::printDistributionJob(state, state.monthName,
                                                request.firstPage) ==
                printouts::DistributionOutcome::kPrinted;
    }
  } catch (const base::DeviceError&) {
    try {
      printer.endJob(label);
    } catch (const base::DeviceError&) {
      // The first failure is the one to tell.
    }
    throw;
  }
  printer.endJob(label);
  if (!printed) {
    return noReport(
        base::fill(base::tr("no bookings in {1}"), {monthText(request.month)}));
  }
  return {};
}

// The print job, with the stop signals held back while a printer command
// may run: a signal ends the command and its group, then the program.
Status printJob(ReportContext& context, const PrintRequest& request,
                const books::CostCentreTable& centres) {
  StopSignals held;
  try {
    Status printed = sendPrintJob(context, request, centres);
    // One that came after the command's last wait still ends the program.
    throwIfStopSignalled();
    return printed;
  } catch (const StopSignal& stop) {
    context.diskette.abandonAllFiles();
    return Status::exitWith(128 + stop.signal());
  }
}

Status printTheMonth(ReportContext& context, const PrintRequest& request) {
  books::CostCentreTable centres;
  if (!request.journal && !loadHeadings(context.diskette, centres)) {
    return noReport(base::tr("no cost centres are set up on drive A:"));
  }
  // Checked before the first printer byte, so a month that has nothing
  // to print sends nothing.
  if (!hasBookings(context.diskette, books::monthNameOf(request.month))) {
    return noReport(
        base::fill(base::tr("no bookings in {1}"), {monthText(request.month)}));
  }
  return printJob(context, request, centres);
}

Outcome<PrintRequest> printRequest(const CommandArguments& arguments) {
  Outcome<CommandOptions> options = readOptions("print", arguments);
  if (!options.ok()) return options.status();
  const std::vector<std::string>& words = options->words;
  if (words.size() != 1 ||
      (words[0] != "journal" && words[0] != "distribution")) {
    return Status::wrongUse(base::tr("print: say journal or distribution"));
  }
  Outcome<int> month = monthOf(*options, "print");
  if (!month.ok()) return month.status();
  std::string pageText = options->valueOr(kFirstPageOption, "1");
  double firstPage = 0;
  auto [end, failed] = std::from_chars(
      pageText.data(), pageText.data() + pageText.size(), firstPage);
  if (failed != std::errc() || end != pageText.data() + pageText.size() ||
      !std::isfinite(firstPage)) {
    return Status::wrongUse(base::tr("print: --first-page takes a number"));
  }
  return PrintRequest{words[0] == "journal", *month, firstPage};
}

Status printCommand(ReportContext& context, const CommandArguments& arguments) {
  Outcome<PrintRequest> request = printRequest(arguments);
  if (!request.ok()) return request.status();
  if (context.printer == nullptr) {
    return noReport(base::tr("no printer is set up"));
  }
  return withAccess(context, [&] { return printTheMonth(context, *request); });
}

}  // namespace

int exportMonth(ReportContext& context, const CommandArguments& arguments) {
  return tellWithOutput(context.out, context.err,
                        exportCommand(context, arguments));
}

int reportVat(ReportContext& context, const CommandArguments& arguments) {
  return tellWithOutput(context.out, context.err,
                        vatCommand(context, arguments));
}

int printMonth(ReportContext& context, const CommandArguments& arguments) {
  return tellWithOutput(context.out, context.err,
                        printCommand(context, arguments));
}

// --- the process ----------------------------------------------------------

int runExportCommand(const Settings& settings,
                     const CommandArguments& arguments) {
  return runReport(settings, arguments, exportMonth, false);
}

int runVatCommand(const Settings& settings, const CommandArguments& arguments) {
  return runReport(settings, arguments, reportVat, false);
}

int runPrintCommand(const Settings& settings,
                    const CommandArguments& arguments) {
  return runReport(settings, arguments, printMonth, true);
}

}  // namespace app
