#include "app/audit_export.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_output.h"
#include "app/report_diskette.h"
#include "app/settings_places.h"
#include "base/device_error.h"
#include "base/translation.h"
#include "books/change_log.h"
#include "books/cost_centre_table.h"
#include "books/month_journal.h"
#include "diskette/host_calls.h"
#include "diskette/host_diskette.h"
#include "reports/audit_index.h"
#include "reports/audit_tables.h"

namespace app {
namespace {

constexpr std::string_view kCommand = "audit-export";
constexpr std::string_view kIndexFile = "index.xml";

// `pattern` names the command {1} and the folder {2}.
Status refusedFolder(const std::string& folder, std::string_view pattern) {
  return Status::failure(kExitWrongUse,
                         base::fill(pattern, {kCommand, folder}));
}

// The system's reason, after the command and the folder.
constexpr std::string_view kFolderFailure = "{1}: {2} {3}";

// The real path of `path`, or of the nearest folder above it that exists,
// with what lies below that folder appended.
std::string resolved(std::string path) {
  std::string below;
  for (;;) {
    char real[PATH_MAX];
    if (realpath(path.empty() ? "." : path.c_str(), real) != nullptr) {
      return std::string(real) + below;
    }
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "./" + path + below;
    below = path.substr(slash) + below;
    path = path.substr(0, slash);
    if (path.empty()) return below;
  }
}

// A folder the export may go into: missing (it is made), or an empty
// folder, not on drive A:. Whether it is missing in `missing`.
Status usableFolder(const std::string& folder, const Settings& settings,
                    bool& missing) {
  std::string drive = resolved(settings.driveA);
  std::string target = resolved(folder);
  if (target == drive || target.starts_with(drive + "/")) {
    return refusedFolder(folder,
                         base::tr("{1}: {2} lies on drive A:, where the "
                                  "export writes nothing"));
  }
  struct stat status;
  if (stat(folder.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      return Status::failure(
          kExitWrongUse,
          base::fill(kFolderFailure, {kCommand, folder, strerror(errno)}));
    }
    missing = true;
    return {};
  }
  missing = false;
  if (!S_ISDIR(status.st_mode)) {
    return refusedFolder(folder, base::tr("{1}: {2} is no folder"));
  }
  std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(folder.c_str()),
                                              closedir);
  if (!entries) {
    return Status::failure(
        kExitWrongUse,
        base::fill(kFolderFailure, {kCommand, folder, strerror(errno)}));
  }
  while (const dirent* entry = readdir(entries.get())) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      return refusedFolder(folder,
                           base::tr("{1}: {2} is not empty; the export goes "
                                    "into a new or empty folder"));
    }
  }
  return {};
}

// The bookings of every month file on the drive into `bookings`; a
// damaged one is no export, found before anything is written.
Status bookingsOnDrive(ReportContext& context, reports::AuditBookings& bookings,
                       int& monthFiles) {
  books::JournalRecord booking;
  for (int month = 1; month <= 12; ++month) {
    std::optional<books::MonthJournal> journal =
        openMonth(context.diskette, books::monthNameOf(month));
    if (!journal) continue;
    ++monthFiles;
    Outcome<long> last = lastBookingOf(context, *journal, month);
    if (!last.ok()) return last.status();
    for (long r = books::kFirstBookingRecord; r <= *last; ++r) {
      journal->readBooking(r, booking);
      bookings.booking(month, r, booking);
    }
    journal->close();
  }
  return {};
}

// Where the screen program keeps the files it deletes; nullopt when the
// environment names no home.
std::optional<std::string> keptRoot() {
  Outcome<SettingsPlaces> places = deliveredPlaces(processEnvironment());
  if (!places.ok()) return std::nullopt;
  return places->deletedMonths;
}

// The bookings of a deleted month as its file was kept: below `root` in
// the folder the log names, only read. Nullopt when there is no such file.
// The file's digest is held against the log's.
std::optional<std::vector<books::JournalRecord>> keptMonth(
    ReportContext& context, const std::string& root,
    const reports::DeletedMonth& deleted) {
  diskette::HostDiskette drive(root + "/" + deleted.keptFolder);
  ReportDiskette kept(drive);
  std::string_view name = books::monthNameOf(deleted.month);
  std::optional<std::vector<books::JournalRecord>> bookings =
      readBookings(kept, name);
  if (!bookings) return std::nullopt;
  std::optional<books::Digest> digest =
      books::fileDigest(kept, books::journalFileName(name));
  if (!digest || books::digestText(*digest) != deleted.sha256) {
    context.err << "kassabuch: "
                << base::fill(base::tr("{1}, deleted ({2}): the file kept in "
                                       "{3} is not the one the change log "
                                       "recorded"),
                              {monthText(deleted.month), deleted.time,
                               deleted.keptFolder})
                << '\n';
  }
  return bookings;
}

// The bookings of the months deleted in `year`, read where they were kept,
// into `bookings`; by delete entry, how many. A kept file that is missing
// or cannot be read is told, and its month is only in the deleted months.
std::map<long, long> keptBookings(
    ReportContext& context, const std::vector<reports::DeletedMonth>& deleted,
    reports::AuditBookings& bookings) {
  std::map<long, long> counts;
  std::optional<std::string> root = keptRoot();
  for (const reports::DeletedMonth& month : deleted) {
    const std::string& folder = month.keptFolder;
    // The log names a folder below the root, never a path.
    if (folder == "-" || folder.empty() || folder.starts_with('.') ||
        folder.find('/') != std::string::npos) {
      continue;
    }
    std::string why = base::tr("no home to find it in");
    std::optional<std::vector<books::JournalRecord>> kept;
    if (root) {
      try {
        kept = keptMonth(context, *root, month);
        why = base::tr("it is not there");
      } catch (const base::DeviceError& error) {
        // The folder stands in for the drive here: a missing one is what
        // the drive calls not ready.
        why = error.code() == base::kDriveNotReady
                  ? base::fill(base::tr("the folder {1} is not there"),
                               {*root + "/" + folder})
                  : error.what();
      }
    }
    if (!kept) {
      context.err << "kassabuch: "
                  << base::fill(
                         base::tr("{1}, deleted ({2}): no kept file in "
                                  "{3} ({4}); its bookings are not in "
                                  "the export"),
                         {monthText(month.month), month.time, folder, why})
                  << '\n';
      continue;
    }
    long record = books::kFirstBookingRecord;
    for (const books::JournalRecord& booking : *kept) {
      bookings.booking(month.month, record++, booking, &month);
    }
    counts[month.entry] = static_cast<long>(kept->size());
  }
  return counts;
}

struct AuditRequest {
  std::string folder;
  int year = 2000;
};

Outcome<AuditRequest> auditRequest(const ReportContext& context,
                                   const CommandArguments& arguments) {
  Outcome<CommandOptions> options = readOptions(kCommand, arguments);
  if (!options.ok()) return options.status();
  const std::vector<std::string>& words = options->words;
  if (words.empty() || words[0].empty()) {
    return Status::wrongUse(
        base::fill(base::tr("{1}: DIR is needed"), {kCommand}));
  }
  if (words.size() > 1) {
    return Status::wrongUse(
        base::fill(base::tr("{1}: unexpected {2}"), {kCommand, words[1]}));
  }
  Outcome<int> year = yearOf(context, *options, kCommand);
  if (!year.ok()) return year.status();
  return AuditRequest{words[0], *year};
}

// The export's tables, read whole from the drive and the kept folders.
Outcome<std::vector<reports::AuditTable>> readTables(ReportContext& context,
                                                     int year) {
  int monthFiles = 0;
  reports::AuditBookings bookings(year, context.settings.vatRates);
  Status onDrive = bookingsOnDrive(context, bookings, monthFiles);
  if (!onDrive.ok()) return onDrive;
  std::vector<books::LogLine> log = books::readChangeLog(context.diskette);
  if (monthFiles == 0 && log.empty()) {
    return noReport(base::tr("no month journal and no change log on drive A:"));
  }
  std::vector<reports::DeletedMonth> deleted =
      reports::deletedMonthsOf(log, year);
  std::map<long, long> kept = keptBookings(context, deleted, bookings);
  std::vector<reports::AuditTable> tables;
  tables.push_back(bookings.finish());
  tables.push_back(reports::auditDeletedMonths(deleted, year, kept));
  tables.push_back(reports::auditCostCentres(centresOnDrive(context.diskette)));
  tables.push_back(reports::auditVatRates(context.settings.vatRates));
  tables.push_back(reports::auditChangeLog(log));
  return tables;
}

Status writeFile(ReportContext& context, const std::string& folder,
                 std::string_view name, const std::string& bytes) {
  return deliver(context, folder + "/" + std::string(name), bytes);
}

// The data files, then index.xml: a folder without index.xml is an export
// cut off.
Status writeExport(ReportContext& context, const AuditRequest& request,
                   bool missing) {
  Outcome<std::vector<reports::AuditTable>> tables =
      readTables(context, request.year);
  if (!tables.ok()) return tables.status();
  if (missing) {
    diskette::DirectoriesMade made = diskette::makeDirectories(
        diskette::systemHostCalls(), request.folder, 0777);
    if (!made.ok()) {
      return Status::failure(kExitFailure,
                             base::fill(base::tr("cannot make {1}: {2}"),
                                        {made.failedAt, strerror(made.error)}));
    }
  }
  for (const reports::AuditTable& table : *tables) {
    if (!table.missing.empty()) {
      context.err << "kassabuch: "
                  << base::fill(base::tr("{1}: Windows-1252 has no {2}; "
                                         "written as ?"),
                                {table.file, table.missing})
                  << '\n';
    }
    Status written = writeFile(context, request.folder, table.file, table.data);
    if (!written.ok()) return written;
  }
  std::string media = "Kassabuch " + std::to_string(request.year);
  Status index = writeFile(
      context, request.folder, kIndexFile,
      reports::auditIndexXml(*tables, media, context.settings.auditSupplier));
  if (!index.ok()) return index;
  long bookingCount = tables->front().records;
  context.out
      << base::fill(
             base::trPlural("{1}: {2} and {3} data files of {4} ({5} booking)",
                            "{1}: {2} and {3} data files of {4} ({5} bookings)",
                            static_cast<unsigned long>(bookingCount)),
             {request.folder, kIndexFile, std::to_string(tables->size()),
              std::to_string(request.year), std::to_string(bookingCount)})
      << '\n';
  context.out.flush();
  return {};
}

Status auditCommand(ReportContext& context, const CommandArguments& arguments) {
  Outcome<AuditRequest> request = auditRequest(context, arguments);
  if (!request.ok()) return request.status();
  bool missing = false;
  Status usable = usableFolder(request->folder, context.settings, missing);
  if (!usable.ok()) return usable;
  return withAccess(context,
                    [&] { return writeExport(context, *request, missing); });
}

}  // namespace

int exportForAudit(ReportContext& context, const CommandArguments& arguments) {
  return tellWithOutput(context.out, context.err,
                        auditCommand(context, arguments));
}

int runAuditExportCommand(const Settings& settings,
                          const CommandArguments& arguments) {
  return runReport(settings, arguments, exportForAudit, false);
}

}  // namespace app
