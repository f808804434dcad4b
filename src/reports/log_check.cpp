#include "reports/log_check.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/cp437.h"
#include "base/format_amount.h"
#include "books/cost_centre_table.h"
#include "reports/log_replay.h"

namespace reports {
namespace {

// Why a change is logged and not in its file. The check runs beside the
// screen program: a change made while the files were read has its entry
// in the log read after them.
constexpr std::string_view kCutOrRunning =
    ": ein Stromausfall kam dazwischen, oder die Änderung lief eben.";

// A booking of the file that no entry booked, in a month the log names or
// not.
constexpr std::string_view kNotLogged =
    "Die Buchung steht in keinem Protokolleintrag; sie kam außerhalb des "
    "Programms hinzu.";

std::string fileName(std::string_view driveName) {
  // "A:KURZ" -> "KURZ"
  return base::cp437ToUtf8(driveName.substr(2));
}

std::string centreFileName(int file) {
  switch (file) {
    case 0:
      return fileName(books::countFileName());
    case 1:
      return fileName(books::headingFileName());
    default:
      return fileName(books::shortNameFileName());
  }
}

std::string amount(double value) { return base::formatAmount(value).text; }

std::string recordsText(long first, long last) {
  return first == last
             ? "Satz " + std::to_string(first)
             : "Satz " + std::to_string(first) + " bis " + std::to_string(last);
}

// What a month file holds, as far as the log check looks at it.
struct MonthSeen {
  books::MonthExtent extent;
  /// Records 2 to prefixEnd hashed as one (none where below 2); the
  /// digest is there once all of them were handed over.
  long prefixEnd = books::kHeaderRecord;
  std::string prefixBytes;
  std::optional<books::Digest> prefix;
  /// Records from individualFrom on, each hashed alone.
  long individualFrom = books::kFirstBookingRecord;
  std::vector<books::Digest> digests;
  /// The last record handed over.
  long handed = books::kHeaderRecord;
  std::optional<books::Digest> fileDigest;

  /// The record's own digest; nullopt where it was not hashed alone.
  const books::Digest* digestOf(long record) const {
    if (record < individualFrom || record > handed) return nullptr;
    return &digests[static_cast<std::size_t>(record - individualFrom)];
  }
};

// Where a state asks for the records 2 to B-1 as one digest: its base.
long baseEnd(const LoggedMonth& state) {
  if (state.kind != LoggedMonth::Kind::kBooked || state.baseEntry == 0) {
    return books::kHeaderRecord;
  }
  return state.baseNext - 1;
}

// Whether the file was hashed as comparing it with `state` asks.
bool hashedFor(const MonthSeen& seen, const LoggedMonth& state) {
  if (state.kind != LoggedMonth::Kind::kBooked) return true;
  const long end = baseEnd(state);
  if (end >= books::kFirstBookingRecord && seen.prefixEnd != end) return false;
  const long from = std::max(end + 1, books::kFirstBookingRecord);
  return seen.individualFrom <= from || seen.handed < from;
}

}  // namespace

struct LogCheck::State {
  int shown = 0;
  /// From the log's first line as read before the files: the end of the
  /// records its begin entry counted, per month.
  std::array<long, 12> plannedPrefix{};
  /// No log when the files were read: nothing to hash them for, unless a
  /// log began meanwhile, and then the months are read again.
  bool noLogAtStart = false;
  std::array<std::optional<MonthSeen>, 12> months;
  /// The month being handed over; 0 when none is.
  int current = 0;
  bool logRead = false;
  std::array<bool, kLoggedCentreFiles> centreHanded{};
  std::array<std::optional<books::Digest>, kLoggedCentreFiles> centres;
  LogReplay replay;

  bool shows(int month) const { return shown == 0 || shown == month; }

  MonthSeen& seen() { return *months[current - 1]; }
  /// The log is all read: a last line cut short is told.
  void endLog();

  std::vector<LogFinding> compare(int month, const LoggedMonth& state,
                                  const MonthSeen* seen) const;
  void checkMonth(int month, LogVerdict& verdict) const;
  void checkCentres(LogVerdict& verdict) const;
};

LogCheck::LogCheck(std::optional<std::string_view> firstLine, int shownMonth)
    : state_(std::make_unique<State>()) {
  state_->shown = shownMonth;
  state_->plannedPrefix.fill(books::kHeaderRecord);
  state_->noLogAtStart = !firstLine;
  if (!firstLine) return;
  LogReplay first;
  first.line(*firstLine);
  for (int month = 1; month <= 12; ++month) {
    state_->plannedPrefix[month - 1] = baseEnd(first.month(month));
  }
}

LogCheck::~LogCheck() = default;

bool LogCheck::wants(int month) const { return state_->shows(month); }

void LogCheck::beginMonth(int month, const books::MonthExtent& extent) {
  State& s = *state_;
  s.current = month;
  MonthSeen seen;
  seen.extent = extent;
  if (!s.logRead && s.noLogAtStart) {
    // Beyond any record: a drive without a log checks as fast as before.
    seen.individualFrom = books::kLastNextRecord + 1;
  } else if (!s.logRead) {
    seen.prefixEnd = s.plannedPrefix[month - 1];
    seen.individualFrom =
        std::max(seen.prefixEnd + 1, books::kFirstBookingRecord);
  } else {
    // A second look: every record alone, and the base that the state
    // after the last entry or the one before it asks for.
    const LoggedMonth& now = s.replay.month(month);
    std::optional<LoggedMonth> before = s.replay.monthBefore(month);
    seen.prefixEnd = baseEnd(now);
    if (seen.prefixEnd < books::kFirstBookingRecord && before) {
      seen.prefixEnd = baseEnd(*before);
    }
    seen.individualFrom = books::kFirstBookingRecord;
  }
  if (seen.prefixEnd >= books::kFirstBookingRecord) {
    seen.prefixBytes.reserve(static_cast<std::size_t>(seen.prefixEnd - 1) *
                             diskette::kRecordSize);
  }
  s.months[month - 1] = std::move(seen);
}

void LogCheck::record(long record, const diskette::Record& bytes) {
  MonthSeen& seen = state_->seen();
  seen.handed = record;
  if (record <= seen.prefixEnd) {
    seen.prefixBytes.append(reinterpret_cast<const char*>(bytes.data()),
                            bytes.size());
    if (record == seen.prefixEnd) {
      seen.prefix = books::sha256(seen.prefixBytes);
      seen.prefixBytes = std::string();
    }
  }
  if (record >= seen.individualFrom) {
    seen.digests.push_back(books::sha256(bytes));
  }
}

void LogCheck::endMonth() {
  state_->seen().prefixBytes = std::string();
  state_->current = 0;
}

void LogCheck::centreFile(CentreFile file,
                          std::optional<books::Digest> digest) {
  const auto i = static_cast<std::size_t>(file);
  state_->centreHanded[i] = true;
  state_->centres[i] = digest;
}

void LogCheck::logLine(std::string_view line) { state_->replay.line(line); }

void LogCheck::State::endLog() {
  if (logRead) return;
  replay.end();
  logRead = true;
}

std::vector<int> LogCheck::monthsToReadAgain() {
  State& s = *state_;
  s.endLog();
  std::vector<int> again;
  for (int month = 1; month <= 12; ++month) {
    const std::optional<MonthSeen>& seen = s.months[month - 1];
    if (!seen || !s.shows(month)) continue;
    std::optional<LoggedMonth> before = s.replay.monthBefore(month);
    if (!hashedFor(*seen, s.replay.month(month)) ||
        (before && !hashedFor(*seen, *before))) {
      again.push_back(month);
    }
  }
  return again;
}

bool LogCheck::wantsFileDigest(int month) const {
  const std::optional<MonthSeen>& seen = state_->months[month - 1];
  if (!seen || seen->fileDigest) return false;
  auto whole = [](const LoggedMonth& state) {
    return state.kind == LoggedMonth::Kind::kDeleted ||
           state.kind == LoggedMonth::Kind::kWhole;
  };
  std::optional<LoggedMonth> before = state_->replay.monthBefore(month);
  return whole(state_->replay.month(month)) || (before && whole(*before));
}

void LogCheck::monthFileDigest(int month, const books::Digest& digest) {
  if (std::optional<MonthSeen>& seen = state_->months[month - 1]) {
    seen->fileDigest = digest;
  }
}

std::vector<LogFinding> LogCheck::State::compare(int month,
                                                 const LoggedMonth& state,
                                                 const MonthSeen* seen) const {
  std::vector<LogFinding> found;
  auto add = [&](long record, std::string text) {
    found.push_back({month, {}, record, std::move(text)});
  };
  const std::string entry = entryName(state.entry);
  switch (state.kind) {
    case LoggedMonth::Kind::kUnnamed:
      // Journal entry creates a month file before its first booking.
      if (!seen) return found;
      for (long r = books::kFirstBookingRecord; r <= seen->extent.lastBooking;
           ++r) {
        add(r, std::string(kNotLogged));
      }
      return found;
    case LoggedMonth::Kind::kDeleted:
      if (seen && seen->fileDigest != state.fileDigest) {
        add(0, "Die Monatsdatei ist mit " + entry +
                   " gelöscht, steht aber mit anderem Inhalt auf dem "
                   "Laufwerk.");
      }
      return found;
    case LoggedMonth::Kind::kWhole:
      if (!seen) {
        add(0, "Die Monatsdatei fehlt; " + entry + " fand sie vor.");
      } else if (seen->fileDigest != state.fileDigest) {
        add(0, "Die Monatsdatei ist nicht mehr die, die " + entry +
                   " bei Beginn des Protokolls vorfand.");
      }
      return found;
    case LoggedMonth::Kind::kBooked:
      break;
  }
  const long logged = state.lastBooking();
  if (!seen) {
    add(0, "Die Monatsdatei fehlt; nach " + entry +
               (logged >= books::kFirstBookingRecord
                    ? " zählt sie Buchungen bis Satz " + std::to_string(logged)
                    : std::string(" ist sie da, noch ohne Buchung")) +
               ".");
    return found;
  }
  const long counted = seen->extent.lastBooking;
  if (const long end = baseEnd(state); end >= books::kFirstBookingRecord &&
                                       seen->prefixEnd == end && seen->prefix &&
                                       *seen->prefix != state.baseDigest) {
    add(0, "Die Buchungen in " + recordsText(books::kFirstBookingRecord, end) +
               " sind nicht mehr die, die " + entryName(state.baseEntry) +
               " bei Beginn des Protokolls vorfand.");
  }
  for (long r = std::max(state.baseNext, books::kFirstBookingRecord);
       r <= std::min(logged, counted); ++r) {
    const LoggedRecord& booked =
        state.records[static_cast<std::size_t>(r - state.baseNext)];
    const books::Digest* digest = seen->digestOf(r);
    if (booked.entry != 0 && digest && *digest != booked.digest) {
      add(r,
          "Die Buchung wurde außerhalb des Programms geändert: sie ist nicht "
          "mehr die, die " +
              entryName(booked.entry) + " gebucht hat.");
    }
  }
  for (long r = std::max(logged + 1, books::kFirstBookingRecord); r <= counted;
       ++r) {
    add(r, std::string(kNotLogged));
  }
  if (counted < logged) {
    add(counted + 1,
        "Die Buchung fehlt: der Kopfsatz zählt " +
            (counted < books::kFirstBookingRecord
                 ? std::string("keine Buchung")
                 : "Buchungen nur bis Satz " + std::to_string(counted)) +
            ", nach " + entry + " reichen sie bis Satz " +
            std::to_string(logged) + ".");
  }
  const books::JournalHeader& header = seen->extent.header;
  if (header.totalReceipts != state.receipts) {
    add(books::kHeaderRecord, "Die Einnahmen im Kopfsatz (" +
                                  amount(header.totalReceipts) +
                                  ") sind nicht die, die " + entry +
                                  " nennt (" + amount(state.receipts) + ").");
  }
  if (header.totalExpenditures != state.expenditures) {
    add(books::kHeaderRecord,
        "Die Ausgaben im Kopfsatz (" + amount(header.totalExpenditures) +
            ") sind nicht die, die " + entry + " nennt (" +
            amount(state.expenditures) + ").");
  }
  return found;
}

void LogCheck::State::checkMonth(int month, LogVerdict& verdict) const {
  const std::optional<MonthSeen>& seen = months[month - 1];
  const MonthSeen* file = seen ? &*seen : nullptr;
  const LoggedMonth& now = replay.month(month);
  std::vector<LogFinding> found = compare(month, now, file);
  if (found.empty()) {
    if (file && now.kind == LoggedMonth::Kind::kDeleted) {
      verdict.notes.push_back(
          {month,
           {},
           0,
           "Die Löschung mit " + entryName(now.entry) +
               " hat die Datei nicht erreicht, sie steht noch unverändert "
               "da" +
               std::string(kCutOrRunning)});
    }
    return;
  }
  std::optional<LoggedMonth> before = replay.monthBefore(month);
  if (before) {
    // A power cut between the entry and its change: the file is still as
    // it was before the entry. The fewer findings tell which state the
    // file is in when something else is wrong too.
    std::vector<LogFinding> beforeFound = compare(month, *before, file);
    if (beforeFound.size() < found.size()) {
      found = std::move(beforeFound);
      verdict.notes.push_back(
          {month,
           {},
           0,
           entryName(now.entry) + " ist das letzte für diesen Monat, aber " +
               replay.lastChange(month) + " hat die Datei nicht erreicht" +
               std::string(kCutOrRunning)});
    }
  }
  // The month's own first, then the header, then the records in order.
  std::stable_sort(found.begin(), found.end(),
                   [](const LogFinding& a, const LogFinding& b) {
                     return a.record < b.record;
                   });
  for (LogFinding& f : found) verdict.findings.push_back(std::move(f));
}

void LogCheck::State::checkCentres(LogVerdict& verdict) const {
  for (int i = 0; i < kLoggedCentreFiles; ++i) {
    if (!centreHanded[i]) continue;
    const std::optional<books::Digest>& digest = centres[i];
    const LoggedFile& now = replay.centre(i);
    if (digest == now.digest) continue;
    const std::string name = centreFileName(i);
    const std::string entry = entryName(now.entry);
    if (const std::optional<LoggedFile>& before = replay.centreBefore(i);
        before && digest == before->digest) {
      verdict.notes.push_back({0, name, 0,
                               "Die Speicherung mit " + entry +
                                   " hat die Datei nicht erreicht" +
                                   std::string(kCutOrRunning)});
      continue;
    }
    std::string text;
    if (now.entry == 0) {
      text = "Die Datei steht in keinem Protokolleintrag.";
    } else if (!digest) {
      text = "Die Datei fehlt; " + entry +
             (now.fromBegin ? " fand sie vor." : " hat sie gespeichert.");
    } else {
      text = "Die Datei ist nicht mehr die, die " + entry +
             (now.fromBegin ? " bei Beginn des Protokolls vorfand."
                            : " gespeichert hat.");
    }
    verdict.findings.push_back({0, name, 0, std::move(text)});
  }
}

LogVerdict LogCheck::finish() {
  State& s = *state_;
  s.endLog();
  LogVerdict verdict;
  const std::string logName = fileName(books::changeLogFileName());
  auto moveMessages = [&](std::vector<ReplayMessage>& from,
                          std::vector<LogFinding>& to) {
    for (ReplayMessage& m : from) {
      if (m.month != 0 && !s.shows(m.month)) continue;
      to.push_back({m.month, m.month == 0 ? logName : std::string(), 0,
                    std::move(m.text)});
    }
  };
  if (!s.replay.last()) {
    // No whole entry: nothing to check the files against, as on a drive
    // without a log (the first append was cut short).
    moveMessages(s.replay.notes(), verdict.notes);
    return verdict;
  }
  verdict.hasLog = true;
  verdict.entries = s.replay.wholeEntries();
  verdict.lastNumber = s.replay.last()->number;
  verdict.lastTime = s.replay.last()->time;
  verdict.lastDigest = s.replay.lastDigest();
  moveMessages(s.replay.findings(), verdict.findings);
  moveMessages(s.replay.notes(), verdict.notes);
  for (int month = 1; month <= 12; ++month) {
    if (s.shows(month)) s.checkMonth(month, verdict);
  }
  if (s.shown == 0) s.checkCentres(verdict);
  return verdict;
}

}  // namespace reports
