// The change log "A:PROTOKOL": every change the program makes to the books
// on drive A:, one entry a line, appended and on the disk before the change
// it records. It travels with the diskette, so a copy of the diskette
// carries the history of its books. The month and cost-centre files are
// never touched by it.
//
// A line is ASCII, ends in CR LF and reads
//
//   NUMBER TIME EVENT KEY=VALUE ... prev=DIGEST
//
// NUMBER counts the entries from 1; TIME is the local time of the entry
// ("2026-03-28T17:05:09"); DIGEST is the SHA-256 of the line before it
// (its bytes without the CR LF), 64 lowercase hex digits; the first line
// has 64 zeros there. So an entry removed, changed or put elsewhere
// breaks the chain at the entry after it. Digests of files and records
// are SHA-256 in the same hex; amounts are the shortest decimal that reads
// back as the same double ("1000.5", "-3.25"); months are "01" to "12".
//
//   begin from=D FILE=... ...     the first entry on a drive without a
//         log: from= the last digest of the log this diskette continues
//         (64 zeros when none), then each file of the books the drive
//         held: mNN=NEXT,RECEIPTS,EXPENDITURES,D for a month (its header's
//         nextRecord and totals, D over the counted booking records 2 to
//         NEXT-1 one after the other), count=D, headings=D, shortnames=D
//         for the cost-centre files (D over the whole file).
//   continue from=D               a diskette that has a log takes over
//         from the full diskette whose log ended in D.
//   booking month=NN record=R sha256=D next=N receipts=X expenditures=Y
//         the booking in record R (D over its 128 bytes) and the header
//         that counts it (nextRecord N = R + 1 and the new totals).
//   carry month=NN record=2 sha256=D next=3 receipts=X expenditures=Y
//         a month file written anew with its carry-over booking (a
//         diskette change): the file is its header and record 2.
//   delete month=NN year=YYYY kept=FOLDER sha256=D
//         the month file (D over the whole file) taken off the drive in
//         books year YYYY, kept in FOLDER ("-" where the drive keeps
//         nothing).
//   centres count=D headings=D | shortnames=D
//         the cost-centre files saved, each named with its new contents'
//         digest.
//   change month=NN receipts=X expenditures=Y date=DD.MM.
//         the diskette is full: the month goes on on a fresh diskette
//         with these totals carried over.
//
// An entry is written before its change: a last entry for a file whose
// change is not in the file (a power cut came between the two) is an
// unfinished change, not a change made outside the program. A line cut
// short by a power cut during its append is no entry; the next entry
// goes on a line of its own and chains to the entry before the cut one.
// A line cut off only in its CR LF is whole: it is an entry, and the next
// append ends its line first.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/local_time.h"
#include "books/month_journal.h"
#include "books/vat.h"
#include "diskette/data_diskette.h"

namespace books {

/// "A:PROTOKOL".
std::string_view changeLogFileName();
/// The log is read and appended as this file number; the others may be in
/// use by the change it records.
inline constexpr int kLogFileNumber = 3;

using Digest = std::array<std::uint8_t, 32>;

Digest sha256(std::string_view bytes);
Digest sha256(const diskette::Record& record);
/// 64 lowercase hex digits.
std::string digestText(const Digest& digest);
/// nullopt for anything but 64 hex digits.
std::optional<Digest> digestFromText(std::string_view text);

struct LogEntry {
  long number = 0;
  /// "2026-03-28T17:05:09".
  std::string time;
  /// "begin", "continue", "booking", "carry", "delete", "centres",
  /// "change".
  std::string event;
  /// KEY=VALUE in the order of the line, prev= not among them.
  std::vector<std::pair<std::string, std::string>> fields;
  Digest previous{};

  /// The value of `key`; nullopt when the entry has none.
  std::optional<std::string_view> value(std::string_view key) const;
};

/// The line without its CR LF.
std::string encodeEntry(const LogEntry& entry);
/// nullopt for a line that is no entry of this form (one cut short).
std::optional<LogEntry> parseEntry(std::string_view line);
/// The digest the next entry names: over the line without its CR LF.
Digest entryDigest(std::string_view line);

// The entries of each event, without number, time and previous digest
// (ChangeLog::append fills those in).
LogEntry bookingEntry(int month, long record, const diskette::Record& bytes,
                      const JournalHeader& newHeader);
LogEntry carryEntry(int month, const diskette::Record& carryOver,
                    const JournalHeader& newHeader);
LogEntry deleteEntry(int month, int year, std::string_view keptFolder,
                     const Digest& fileDigest);
/// `files`: "count", "headings" or "shortnames" with the new contents'
/// digest.
LogEntry centresEntry(
    const std::vector<std::pair<std::string, Digest>>& files);
/// `date` as journal entry hands it over, the field's bytes blanks and
/// all: the entry writes it without its trailing blanks, any byte its
/// line does not allow as "?", and "-" for a date never typed.
LogEntry changeEntry(int month, const RunningTotals& totals,
                     std::string_view date);

/// The digest of a file on the drive as its bytes stand (read as
/// kLogFileNumber); nullopt when the file is missing.
std::optional<Digest> fileDigest(diskette::DataDiskette& diskette,
                                 std::string_view name);
/// The bytes of a sequential file whose lines are `lines`, as
/// writeTextLine writes them (each line and CR LF): the digest of a
/// cost-centre file about to be saved.
Digest linesDigest(const std::vector<std::string>& lines);

/// The log of one drive. Holds nothing between calls: each append reads
/// the log's end again, so a diskette changed in between is no matter.
/// Every failure throws base::DeviceError as the diskette gives it.
class ChangeLog {
 public:
  explicit ChangeLog(diskette::DataDiskette& diskette)
      : diskette_(&diskette) {}

  /// Appends `entry` as the next one, stamped `now`, in one append that
  /// is on the disk when this returns. On a drive without a log a begin
  /// entry comes first (from= zeros), with the digests of the files of
  /// the books the drive holds then. Returns the appended entry's digest.
  Digest append(const base::LocalTime& now, LogEntry entry);

  /// For a fresh diskette taking over from a full one whose log ended in
  /// `from`: on a drive without a log its begin entry names `from`; on
  /// one with a log a continue entry does.
  Digest continueFrom(const base::LocalTime& now, const Digest& from);

  /// Whether the log's last begin or continue entry already takes over
  /// from `from`, so that a change finished a second time after a failure
  /// does not chain the fresh diskette to the full one twice. Reads the
  /// whole log.
  bool continuesFrom(const Digest& from);

  /// The digest of the last whole entry; nullopt when there is no log.
  std::optional<Digest> lastDigest();

 private:
  diskette::DataDiskette* diskette_;
};

/// Calls `each(line)` for the log's lines in order, each without its line
/// end (LF, or CR LF), until `each` returns false; a last piece without a
/// line end is a line too, unless it is a CR alone. The log is read a
/// record at a time, so a long log is never held whole. Nothing is called
/// when there is no log.
void forEachLogLine(diskette::DataDiskette& diskette,
                    const std::function<bool(std::string_view)>& each);

/// The log's length in bytes; 0 when there is no log.
long changeLogBytes(diskette::DataDiskette& diskette);

/// Every line of the log as it stands, in order; an empty vector when
/// there is no log. A line that is no entry is nullopt beside its text.
struct LogLine {
  std::string text;
  std::optional<LogEntry> entry;
};
std::vector<LogLine> readChangeLog(diskette::DataDiskette& diskette);

}  // namespace books
