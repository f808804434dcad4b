#include "app/year_end_commands.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "books/cost_centre_table.h"
#include "books/month_check.h"
#include "books/month_journal.h"
#include "books/year_report.h"

namespace app {
namespace {

constexpr std::string_view kMonthOption = "--month";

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

std::string listed(const std::vector<int>& months) {
  std::string out;
  for (int month : months) {
    if (!out.empty()) out += ", ";
    out += monthName(month);
  }
  return out;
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

// Checks months 1 to `last`, carrying the cash from month to month, and
// lists the findings of those that `shown` names (0: all).
CheckedMonths checkMonths(ReportContext& context, int last, int shown,
                          int centreCount) {
  CheckedMonths result;
  double cash = 0;
  for (int month = 1; month <= last; ++month) {
    bool listed = shown == 0 || shown == month;
    std::optional<books::MonthJournal> journal =
        openMonth(context.diskette, books::monthNameOf(month));
    if (!journal) {
      if (listed) result.missing.push_back(month);
      continue;
    }
    books::MonthCheck check(month, centreCount, cash);
    long lastBooking =
        check.header(journal->readHeaderAsStored(), journal->recordCount());
    books::JournalRecord booking;
    for (long r = books::kFirstBookingRecord; r <= lastBooking; ++r) {
      journal->readBooking(r, booking);
      check.booking(r, booking);
    }
    journal->close();
    cash = check.balance();
    std::vector<books::Finding> findings = check.finish();
    if (!listed) continue;
    result.checked.push_back(month);
    result.bookings += check.bookings();
    result.findings += static_cast<long>(findings.size());
    std::string name = monthName(month);
    for (const books::Finding& f : findings) {
      context.out << name << ", Satz " << f.record << ": " << f.text << '\n';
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
    line += " (keine Datei für " + listed(months.missing) + ")";
  }
  if (findings == 0) return line + "; nichts gefunden.";
  return line + "; " + grouped(findings) +
         (findings == 1 ? " Befund." : " Befunde.");
}

}  // namespace

int checkBooks(ReportContext& context, const CommandArguments& arguments) {
  CommandOptions options =
      parseCommandOptions(*findCommand("check"), arguments);
  if (!options.error.empty()) return wrongUse(context, options.error);
  if (!options.words.empty()) {
    return wrongUse(context, "check: unexpected " + options.words.front());
  }
  int shown = 0;
  if (options.has(kMonthOption)) {
    std::string error;
    std::optional<int> month = monthOf(options, "check", error);
    if (!month) return wrongUse(context, error);
    shown = *month;
  }

  return withAccess(context, [&] {
    std::optional<int> centreCount = centresSetUp(context.diskette);
    long findings = 0;
    if (!centreCount) {
      context.out << "AUFZÄHL: Die Zahl der Kostenstellen ist nicht lesbar; "
                     "die Kostenstellen der Ausgaben sind nicht geprüft.\n";
      ++findings;
    }
    CheckedMonths months = checkMonths(context, shown == 0 ? 12 : shown, shown,
                                       centreCount.value_or(0));
    if (months.checked.empty()) {
      context.out.flush();
      return noReport(
          context, shown == 0
                       ? "no month journal on drive A:"
                       : "no journal of " + monthText(shown) + " on drive A:");
    }
    findings += months.findings;
    context.out << checkedLine(months, findings) << '\n';
    context.out.flush();
    return findings == 0 ? 0 : kExitFindings;
  });
}

namespace {

// --- year -----------------------------------------------------------------

constexpr std::string_view kYearOption = "--year";
constexpr std::string_view kFormatOption = "--format";

// All that the drive holds of the cost centres; missing files leave what
// they would have given empty.
books::CostCentreTable centreNames(diskette::DataDiskette& diskette) {
  books::CostCentreTable centres;
  auto load = [&diskette](auto step) {
    try {
      step();
    } catch (const base::DeviceError& error) {
      diskette.closeAllFiles();
      if (error.code() != base::kFileNotFound) throw;
    }
  };
  load([&] { centres.loadCount(diskette); });
  load([&] { centres.loadHeadingsByCount(diskette); });
  load([&] { centres.loadShortNamesByCount(diskette); });
  return centres;
}

// The year's figures; nullopt and the exit status in `status` when a
// month cannot be read.
std::optional<books::YearReport> readYear(ReportContext& context, int year,
                                          int& status) {
  books::YearReportBuilder builder(year, centreNames(context.diskette));
  bool any = false;
  books::JournalRecord booking;
  for (int month = 1; month <= 12; ++month) {
    std::optional<books::MonthJournal> journal =
        openMonth(context.diskette, books::monthNameOf(month));
    if (!journal) continue;
    long last = 0;
    try {
      last = journal->lastBooking();
    } catch (const base::DeviceError& error) {
      if (error.code() != base::kDamagedMonthFile) throw;
      context.diskette.closeAllFiles();
      status = noReport(context, "the journal of " + monthText(month) +
                                     " on drive A: is damaged; 'kassabuch "
                                     "check --month " +
                                     std::to_string(month) + "' tells more");
      return std::nullopt;
    }
    any = true;
    builder.beginMonth(month);
    for (long r = books::kFirstBookingRecord; r <= last; ++r) {
      journal->readBooking(r, booking);
      builder.booking(r, booking);
    }
    journal->close();
  }
  if (!any) {
    status = noReport(context, "no month journal on drive A:");
    return std::nullopt;
  }
  return builder.finish();
}

}  // namespace

int reportYear(ReportContext& context, const CommandArguments& arguments) {
  CommandOptions options = parseCommandOptions(*findCommand("year"), arguments);
  if (!options.error.empty()) return wrongUse(context, options.error);
  if (!options.words.empty()) {
    return wrongUse(context, "year: unexpected " + options.words.front());
  }
  if (!options.has(kYearOption)) {
    return wrongUse(context, "year: --year YYYY is needed");
  }
  std::optional<int> year =
      wholeNumber(options.valueOr(kYearOption, ""), 1, 9999);
  if (!year) return wrongUse(context, "year: --year takes 1 to 9999");
  std::string format = options.valueOr(kFormatOption, "table");
  if (format != "table" && format != "csv") {
    return wrongUse(context, "year: --format takes table or csv");
  }

  return withAccess(context, [&] {
    int status = 0;
    std::optional<books::YearReport> report = readYear(context, *year, status);
    if (!report) return status;
    context.out << (format == "csv" ? books::yearCsv(*report)
                                    : books::yearTable(*report));
    context.out.flush();
    return 0;
  });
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
