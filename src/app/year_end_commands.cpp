#include "app/year_end_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_output.h"
#include "app/datev_export.h"
#include "app/datev_settings.h"
#include "app/locale_text.h"
#include "app/log_verification.h"
#include "app/xlsx_workbook.h"
#include "base/cp437.h"
#include "base/translation.h"
#include "books/booking_dates.h"
#include "books/change_log.h"
#include "books/cost_centre_table.h"
#include "books/exact_decimal.h"
#include "books/month_journal.h"
#include "reports/export_text.h"
#include "reports/ledger_journal.h"
#include "reports/log_check.h"
#include "reports/month_check.h"
#include "reports/workbook.h"
#include "reports/year_report.h"

namespace app {
namespace {

constexpr std::string_view kNoFileFor = "keine Datei für ";

// A count with a dot between groups of three digits, as the printouts
// write amounts: 76.728.
std::string grouped(long count) {
  std::string digits = std::to_string(count);
  for (auto at = static_cast<long>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), 1, '.');
  }
  return digits;
}

std::string monthName(int month) {
  return base::cp437ToUtf8(books::monthNameOf(month));
}

std::string namesOf(const std::vector<int>& months) {
  std::string out;
  for (int month : months) {
    if (!out.empty()) out += ", ";
    out += monthName(month);
  }
  return out;
}

// The cash brought into the year: --opening, else the setting.
Outcome<double> openingCash(const ReportContext& context,
                            const CommandOptions& options,
                            std::string_view command) {
  if (!options.has(kOpeningOption)) return context.settings.openingCash;
  std::optional<double> cash = cashAmount(options.valueOr(kOpeningOption, ""));
  if (!cash) {
    return Status::wrongUse(
        base::fill(base::tr("{1}: --opening takes an amount such as 1234.56 "
                            "or 1234,56, without group marks"),
                   {command}));
  }
  return *cash;
}

// --- check ----------------------------------------------------------------

// The cost centres as the printed distribution counts them; nullopt when
// the count file cannot be read as a count.
std::optional<int> centresSetUp(diskette::DataDiskette& diskette) {
  books::CostCentreTable centres;
  try {
    centres.loadCount(diskette);
  } catch (const base::DeviceError& error) {
    diskette.closeAllFiles();
    if (error.code() == base::kFileNotFound) return 0;
    if (error.code() == base::kDamagedCountFile) return std::nullopt;
    throw;
  }
  return centres.centreCount;
}

struct CheckedMonths {
  std::vector<int> checked;
  std::vector<int> missing;
  long bookings = 0;
  long findings = 0;
};

std::string monthLocation(int month, long record) {
  std::string where = monthName(month);
  if (record != 0) where += ", Satz " + std::to_string(record);
  return where;
}

// Checks months 1 to `last`, carrying the cash from `opening` on from
// month to month, and lists the findings of those that `shown` names (0:
// all).
CheckedMonths checkMonths(ReportContext& context, reports::LogCheck& log,
                          int last, int shown, int centreCount,
                          double opening) {
  CheckedMonths result;
  double cash = opening;
  int year = booksYear(context);
  for (int month = 1; month <= last; ++month) {
    bool wanted = shown == 0 || shown == month;
    std::optional<books::MonthJournal> journal =
        openMonth(context.diskette, books::monthNameOf(month));
    if (!journal) {
      if (wanted) result.missing.push_back(month);
      continue;
    }
    reports::MonthCheck check(month, centreCount, cash,
                              monthRates(context, year, month));
    readJournal(month, *journal, &check, log);
    cash = check.balance();
    std::vector<reports::Finding> findings = check.finish();
    if (!wanted) continue;
    result.checked.push_back(month);
    result.bookings += check.bookings();
    result.findings += static_cast<long>(findings.size());
    for (const reports::Finding& f : findings) {
      context.out << monthLocation(month, f.record) << ": " << f.text << '\n';
    }
  }
  return result;
}

std::string checkedLine(const CheckedMonths& months, long findings) {
  std::string line = "Geprüft: ";
  if (months.checked.size() == 1) {
    line += monthName(months.checked[0]);
  } else {
    line += std::to_string(months.checked.size()) + " Monatsdateien";
  }
  line += " mit " + grouped(months.bookings) +
          (months.bookings == 1 ? " Buchung" : " Buchungen");
  if (months.checked.size() > 1 && !months.missing.empty()) {
    line += " (" + std::string(kNoFileFor) + namesOf(months.missing) + ")";
  }
  if (findings == 0) return line + "; nichts gefunden.";
  return line + "; " + grouped(findings) +
         (findings == 1 ? " Befund." : " Befunde.");
}

std::string findingLocation(const reports::LogFinding& f) {
  return f.month == 0 ? f.file : monthLocation(f.month, f.record);
}

// The check of the months up to `shown` (all when 0), listing the
// findings of `shown`, then of the books against their change log. The
// files are read before the log, which holds the entry of every change
// they show even while the screen program goes on beside the check.
Status checkDrive(ReportContext& context, int shown, double opening) {
  TextInLocale inLocale(context.out);
  const long logBefore = logBytes(context.diskette);
  reports::LogCheck log(firstLogLine(context.diskette), shown);
  std::optional<int> centreCount = centresSetUp(context.diskette);
  long findings = 0;
  if (!centreCount) {
    context.out << "AUFZÄHL: Die Zahl der Kostenstellen ist nicht lesbar; "
                   "die Kostenstellen der Ausgaben sind nicht geprüft.\n";
    ++findings;
  }
  CheckedMonths months = checkMonths(context, log, shown == 0 ? 12 : shown,
                                     shown, centreCount.value_or(0), opening);
  if (months.checked.empty()) {
    context.out.flush();
    return shown == 0 ? noReport(base::tr("no month journal on drive A:"))
                      : noJournal(shown);
  }
  if (shown == 0) handCentreFiles(context.diskette, log);
  const reports::LogVerdict verdict =
      settledVerdict(context.diskette, shown,
                     finishLogCheck(context.diskette, log), logBefore);
  for (const reports::LogFinding& f : verdict.findings) {
    context.out << findingLocation(f) << ": " << f.text << '\n';
  }
  for (const reports::LogFinding& f : verdict.notes) {
    context.out << "Hinweis, " << findingLocation(f) << ": " << f.text << '\n';
  }
  findings += months.findings + static_cast<long>(verdict.findings.size());
  context.out << checkedLine(months, findings) << '\n'
              << lastEntryLine(verdict) << '\n';
  context.out.flush();
  // The findings are listed already; the exit status only says there are.
  return findings == 0 ? Status() : Status::exitWith(kExitFindings);
}

Status checkCommand(ReportContext& context, const CommandArguments& arguments) {
  Outcome<CommandOptions> options = readOptions("check", arguments);
  if (!options.ok()) return options.status();
  int shown = 0;
  if (options->has(kMonthOption)) {
    Outcome<int> month = monthOf(*options, "check");
    if (!month.ok()) return month.status();
    shown = *month;
  }
  Outcome<double> opening = openingCash(context, *options, "check");
  if (!opening.ok()) return opening.status();
  return withAccess(context,
                    [&] { return checkDrive(context, shown, *opening); });
}

// --- year -----------------------------------------------------------------

struct MonthOnDrive {
  int month = 1;
  /// Below 2 when the month has no bookings.
  long lastBooking = 0;
};

// The months that have a file on the drive; no report when none has or
// one is damaged, found before anything is written.
Outcome<std::vector<MonthOnDrive>> monthsOnDrive(ReportContext& context) {
  std::vector<MonthOnDrive> months;
  for (int month = 1; month <= 12; ++month) {
    std::optional<books::MonthJournal> journal =
        openMonth(context.diskette, books::monthNameOf(month));
    if (!journal) continue;
    Outcome<long> last = lastBookingOf(context, *journal, month);
    if (!last.ok()) return last.status();
    months.push_back({month, *last});
    journal->close();
  }
  if (months.empty()) return noReport(base::tr("no month journal on drive A:"));
  return months;
}

// Hands each booking of each month to `each(month, record, booking)`, the
// months in order, after `begin(month)`.
template <typename Begin, typename Each>
Status readMonths(ReportContext& context,
                  const std::vector<MonthOnDrive>& months, Begin begin,
                  Each each) {
  books::JournalRecord booking;
  for (const MonthOnDrive& m : months) {
    std::optional<books::MonthJournal> journal =
        openMonth(context.diskette, books::monthNameOf(m.month));
    if (!journal) {
      // It was there when the months were counted: the drive failed under
      // the command, and is told as any failure of the drive.
      return noReport(
          failureText(context.settings,
                      base::DeviceError(base::kFileNotFound, "month file")));
    }
    // Counted bookings stay as they are; a month that counts fewer now
    // was deleted or put on another diskette while the command ran.
    if (journal->lastBooking() < m.lastBooking) {
      context.diskette.closeAllFiles();
      return noReport(base::fill(base::tr("the journal of {1} on drive A: "
                                          "changed while it was read"),
                                 {monthText(m.month)}));
    }
    begin(m.month);
    for (long r = books::kFirstBookingRecord; r <= m.lastBooking; ++r) {
      journal->readBooking(r, booking);
      each(m.month, r, booking);
    }
    journal->close();
  }
  return {};
}

Outcome<reports::YearReport> readYear(ReportContext& context, int year,
                                      double opening,
                                      const std::vector<MonthOnDrive>& months) {
  reports::YearReportBuilder builder(year, centresOnDrive(context.diskette),
                                     opening, context.settings.vatRates);
  Status read = readMonths(
      context, months, [&builder](int month) { builder.beginMonth(month); },
      [&builder](int, long record, const books::JournalRecord& booking) {
        builder.booking(record, booking);
      });
  if (!read.ok()) return read;
  return builder.finish();
}

std::vector<int> missingMonths(const std::vector<MonthOnDrive>& months) {
  std::vector<int> missing;
  std::size_t next = 0;
  for (int month = 1; month <= 12; ++month) {
    if (next < months.size() && months[next].month == month) {
      ++next;
    } else {
      missing.push_back(month);
    }
  }
  return missing;
}

struct YearRequest {
  int year = 2000;
  /// The cash brought into the year.
  double opening = 0;
  /// "table", "csv", "ledger" or "xlsx".
  std::string format;
};

// The months' ledger exports joined: the declarations of every account
// the year posts to once, then the cash brought into the year (unless it
// is none) and the months' transactions in order. The dates that name no
// day are told first, each with its month.
Status writeYearLedger(ReportContext& context, const YearRequest& request,
                       const std::vector<MonthOnDrive>& months) {
  int year = request.year;
  bool opening = books::exactAmount(request.opening) != "0";
  books::CostCentreTable centres = centresOnDrive(context.diskette);
  reports::LedgerChart chart;
  if (opening) reports::addOpeningAccounts(chart);
  std::optional<reports::LedgerExporter> exporter;
  auto begin = [&](int month) {
    exporter.emplace(month, year, centres, monthRates(context, year, month));
  };
  Status read = readMonths(
      context, months, begin,
      [&](int month, long record, const books::JournalRecord& booking) {
        if (auto warning = exporter->dateWarning(booking.date, record)) {
          context.err << "kassabuch: " << monthName(month) << ", " << *warning
                      << '\n';
        }
        exporter->addAccounts(chart, booking, record);
      });
  if (!read.ok()) return read;

  ExportStream stream(context, "");
  if (std::vector<int> missing = missingMonths(months); !missing.empty()) {
    stream.text() += "; " + std::string(kNoFileFor) + namesOf(missing) + "\n\n";
  }
  reports::appendLedgerDeclarations(stream.text(), chart);
  if (opening) reports::appendOpening(stream.text(), year, request.opening);
  // Handed on in pieces: the year's journal is many megabytes.
  Status written =
      readMonths(context, months, begin,
                 [&](int, long record, const books::JournalRecord& booking) {
                   exporter->append(stream.text(), booking, record);
                   stream.pass();
                 });
  if (!written.ok()) return written;
  return stream.finish();
}

// The year's DATEV batch; the months without a file are named, for the
// batch itself cannot say that a month is missing.
Status writeYearDatev(ReportContext& context, const YearRequest& request,
                      const std::vector<MonthOnDrive>& months) {
  int year = request.year;
  if (std::vector<int> missing = missingMonths(months); !missing.empty()) {
    context.err << "kassabuch: "
                << base::fill(
                       base::tr("{1}; the batch has no bookings of them"),
                       {std::string(kNoFileFor) + namesOf(missing)})
                << '\n';
  }
  std::optional<books::BookingDates> dates;
  return writeDatevBatch(
      context, {year, 1, 12}, "", request.opening,
      [&](auto begin, auto each, bool first) {
        return readMonths(
            context, months,
            [&](int month) {
              begin(month);
              dates.emplace(month, year);
            },
            [&](int month, long record, const books::JournalRecord& booking) {
              std::optional<std::string> warning;
              if (first) {
                warning = reports::dateWarning(*dates, booking.date, record);
              }
              if (warning) {
                context.err << "kassabuch: " << monthName(month) << ", "
                            << *warning << '\n';
              }
              each(month, record, booking);
            });
      });
}

Status writeYearWorkbook(ReportContext& context,
                         const reports::YearReport& report) {
  std::vector<reports::Sheet> sheets;
  for (const reports::ReportTable& table : reports::yearTables(report)) {
    sheets.push_back(reports::sheetOf(table));
  }
  Outcome<std::string> bytes = xlsxWorkbookBytes(sheets);
  if (!bytes.ok()) {
    return noReport(
        base::fill(base::tr("no workbook: {1}"), {bytes.status().message()}));
  }
  return deliver(context, "", *bytes);
}

// Windows-1252 on a UTF-8 terminal is a garbled batch nobody imports; a
// batch lies within one fiscal year.
Status datevYearReady(const ReportContext& context) {
  if (context.outIsTerminal) {
    return Status::wrongUse(
        base::tr("year: a DATEV batch goes into a file or a pipe, not to "
                 "the terminal"));
  }
  const reports::DatevSettings& datev = context.settings.datev;
  if (datev.fiscalYearStartMonth != 1) {
    return Status::failure(
        kExitWrongUse,
        base::tr("year: a DATEV batch of a calendar year needs a fiscal "
                 "year from January (datev_fiscal_year_start = 01-01); with "
                 "another fiscal year, export the months one by one"));
  }
  return datevBatchReady(datev, "year");
}

Outcome<YearRequest> yearRequest(const ReportContext& context,
                                 const CommandArguments& arguments) {
  Outcome<CommandOptions> options = readOptions("year", arguments);
  if (!options.ok()) return options.status();
  Outcome<int> year = yearOf(context, *options, "year");
  if (!year.ok()) return year.status();
  std::string format = options->valueOr(kFormatOption, "table");
  if (format != "table" && format != "csv" && format != "ledger" &&
      format != "xlsx" && format != "datev") {
    return Status::wrongUse(
        base::tr("year: --format takes table, csv, ledger, xlsx or datev"));
  }
  if (format == "xlsx" && context.outIsTerminal) {
    return Status::wrongUse(
        base::tr("year: a workbook goes into a file or a pipe, not to the "
                 "terminal"));
  }
  if (format == "datev") {
    Status ready = datevYearReady(context);
    if (!ready.ok()) return ready;
  }
  Outcome<double> opening = openingCash(context, *options, "year");
  if (!opening.ok()) return opening.status();
  return YearRequest{*year, *opening, format};
}

Status writeYear(ReportContext& context, const YearRequest& request) {
  Outcome<std::vector<MonthOnDrive>> months = monthsOnDrive(context);
  if (!months.ok()) return months.status();
  if (request.format == "ledger") {
    return writeYearLedger(context, request, *months);
  }
  if (request.format == "datev") {
    return writeYearDatev(context, request, *months);
  }
  Outcome<reports::YearReport> report =
      readYear(context, request.year, request.opening, *months);
  if (!report.ok()) return report.status();
  if (request.format == "xlsx") return writeYearWorkbook(context, *report);
  if (request.format == "csv") {
    context.out << reports::yearCsv(*report);
  } else {
    TextInLocale inLocale(context.out);
    context.out << reports::yearTable(*report);
  }
  context.out.flush();
  return {};
}

Status yearCommand(ReportContext& context, const CommandArguments& arguments) {
  Outcome<YearRequest> request = yearRequest(context, arguments);
  if (!request.ok()) return request.status();
  return withAccess(context, [&] { return writeYear(context, *request); });
}

}  // namespace

int checkBooks(ReportContext& context, const CommandArguments& arguments) {
  return tellWithOutput(context.out, context.err,
                        checkCommand(context, arguments));
}

int reportYear(ReportContext& context, const CommandArguments& arguments) {
  return tellWithOutput(context.out, context.err,
                        yearCommand(context, arguments));
}

int runYearCommand(const Settings& settings,
                   const CommandArguments& arguments) {
  return runReport(settings, arguments, reportYear, false);
}

int runCheckCommand(const Settings& settings,
                    const CommandArguments& arguments) {
  return runReport(settings, arguments, checkBooks, false);
}

}  // namespace app
