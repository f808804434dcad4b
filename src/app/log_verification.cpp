/*
 * Checks the month and cost-centre files of the books against the change log by feeding a
 * reports::LogCheck, which gathers what it is handed and gives the verdict. The order is fixed:
 * the log's first line creates the LogCheck, the files follow, and finishLogCheck then streams the
 * log, reads some months again and closes the check. verifyChangeLog runs this whole course, and
 * settledVerdict repeats it while the log keeps growing.
 */
#include "app/log_verification.h"

#include <algorithm>
#include <string_view>

#include "app/report_access.h"
#include "base/device_error.h"
#include "books/change_log.h"
#include "books/cost_centre_table.h"

namespace app {
namespace {

// "2026-03-28T17:05:09" as "28.03.2026, 17:05:09 Uhr"; another text as
// it is.
std::string entryTime(const std::string& time) {
  // The test for 19 characters also keeps the substr calls below within the text, as substr throws
  // when it starts past the end.
  if (time.size() != 19 || time[10] != 'T') return time;
  return time.substr(8, 2) + "." + time.substr(5, 2) + "." + time.substr(0, 4) +
         ", " + time.substr(11) + " Uhr";
}

// The last record of a file measured so that a reader may take it: the
// counted bookings, or the whole records of a file that ends before them.
long lastRecordToRead(const books::MonthExtent& extent) {
  // Any other fault ends the reading at the header record.
  switch (extent.fault) {
    case books::MonthFault::kNone:
      return extent.lastBooking;
    case books::MonthFault::kBookingsCutShort:
      return extent.wholeRecords();
    default:
      return books::kHeaderRecord;
  }
}

}  // namespace

std::optional<std::string> firstLogLine(diskette::DataDiskette& diskette) {
  std::optional<std::string> first;
  // Returning false stops the walk after one line; finishLogCheck returns true to get them all.
  books::forEachLogLine(diskette, [&first](std::string_view line) {
    first = std::string(line);
    return false;
  });
  return first;
}

void readJournal(int month, books::MonthJournal& journal,
                 reports::MonthCheck* check, reports::LogCheck& log) {
  const books::MonthExtent extent = journal.measure();
  // With a month check, its header() sets the last record for both checks, so one pass over the
  // file serves them.
  const long last = check ? check->header(extent) : lastRecordToRead(extent);
  const bool logged = log.wants(month);
  if (logged) log.beginMonth(month, extent);
  for (long r = books::kFirstBookingRecord; r <= last; ++r) {
    const diskette::Record bytes = journal.readRecord(r);
    if (check) check->booking(r, bytes);
    if (logged) log.record(r, bytes);
  }
  if (logged) log.endMonth();
  journal.close();
}

void handCentreFiles(diskette::DataDiskette& diskette, reports::LogCheck& log) {
  const std::pair<reports::CentreFile, std::string_view> files[] = {
      {reports::CentreFile::kCount, books::countFileName()},
      {reports::CentreFile::kHeadings, books::headingFileName()},
      {reports::CentreFile::kShortNames, books::shortNameFileName()}};
  for (const auto& [file, name] : files) {
    log.centreFile(file, books::fileDigest(diskette, name));
  }
}

reports::LogVerdict finishLogCheck(diskette::DataDiskette& diskette,
                                   reports::LogCheck& log) {
  books::forEachLogLine(diskette, [&log](std::string_view line) {
    log.logLine(line);
    return true;
  });
  // Only after the whole log has gone through is it known which months are needed again. A month
  // that does not open is skipped here, but its file digest may still be asked for.
  for (int month : log.monthsToReadAgain()) {
    if (std::optional<books::MonthJournal> journal =
            openMonth(diskette, books::monthNameOf(month))) {
      readJournal(month, *journal, nullptr, log);
    }
    if (log.wantsFileDigest(month)) {
      std::optional<books::Digest> digest = books::fileDigest(
          diskette, books::journalFileName(books::monthNameOf(month)));
      if (digest) log.monthFileDigest(month, *digest);
    }
  }
  return log.finish();
}

reports::LogVerdict verifyChangeLog(diskette::DataDiskette& diskette,
                                    int shown) {
  // The first line must be read before the files, because the LogCheck that receives them is built
  // from it.
  reports::LogCheck log(firstLogLine(diskette), shown);
  for (int month = 1; month <= 12; ++month) {
    if (!log.wants(month)) continue;
    if (std::optional<books::MonthJournal> journal =
            openMonth(diskette, books::monthNameOf(month))) {
      readJournal(month, *journal, nullptr, log);
    }
  }
  if (shown == 0) handCentreFiles(diskette, log);
  return finishLogCheck(diskette, log);
}

long logBytes(diskette::DataDiskette& diskette) {
  return books::changeLogBytes(diskette);
}

reports::LogVerdict settledVerdict(diskette::DataDiskette& diskette, int shown,
                                   reports::LogVerdict verdict,
                                   long logBytesBefore) {
  // A person books a few times a minute, a check takes a fraction of a
  // second: the second look nearly always sees the log hold still.
  constexpr int kMoreLooks = 4;
  // Without findings the verdict stands at once. Say the log had 1000 bytes and now has 1200: 1200
  // is noted before the check runs again, so growth during that run shows at the next look. If it
  // still has 1200 then, the loop ends; after four repeats the last verdict is returned
  // regardless.
  for (int look = 0; look < kMoreLooks && !verdict.findings.empty(); ++look) {
    const long now = logBytes(diskette);
    if (now == logBytesBefore) break;
    logBytesBefore = now;
    verdict = verifyChangeLog(diskette, shown);
  }
  return verdict;
}

std::string lastEntryLine(const reports::LogVerdict& verdict) {
  if (!verdict.hasLog) {
    return "Kein Änderungsprotokoll (PROTOKOL) auf dem Laufwerk A:; die "
           "Dateien sind nur in sich geprüft.";
  }
  return "Letzter Protokolleintrag: Nr. " + std::to_string(verdict.lastNumber) +
         " vom " + entryTime(verdict.lastTime) + ", SHA-256 " +
         books::digestText(verdict.lastDigest);
}

}  // namespace app
