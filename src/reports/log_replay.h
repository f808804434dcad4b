// The change log replayed: its chain followed line by line, and its
// entries applied in order to what each file of the books must hold. For
// each file it keeps the state after its last entry and what that entry
// changed, so that a last change that never reached the file can be told
// from one made outside the program. For LogCheck, which compares the
// states with the files. Pure.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "books/change_log.h"
#include "books/month_journal.h"

namespace reports {

/// A finding or note about the log itself or one of its entries.
struct ReplayMessage {
  /// 1 to 12 where it is about a month, else 0.
  int month = 0;
  std::string text;
};

struct LoggedRecord {
  books::Digest digest{};
  /// The entry that booked it.
  long entry = 0;
};

/// What a month file must hold by the log.
struct LoggedMonth {
  enum class Kind {
    /// No entry names the month: the file should not be there, or only
    /// as journal entry creates it, without a booking.
    kUnnamed,
    kBooked,
    /// Deleted: the file should not be there.
    kDeleted,
    /// As the log's begin found it, its header unable to count its
    /// bookings: one digest over the whole file.
    kWhole,
  };
  Kind kind = Kind::kUnnamed;
  /// kBooked: records 2 to baseNext-1 as the log's begin entry found them,
  /// one digest over them all; the records from baseNext on are logged
  /// one by one in `records`.
  long baseNext = books::kFirstBookingRecord;
  books::Digest baseDigest{};
  long next = books::kFirstBookingRecord;
  double receipts = 0;
  double expenditures = 0;
  std::vector<LoggedRecord> records;
  /// kDeleted, kWhole: the digest of the whole file.
  books::Digest fileDigest{};
  /// The begin entry the base digest is from; 0: none to compare.
  long baseEntry = 0;
  /// The entry this state is from; 0 for none.
  long entry = 0;

  /// The last booking the header must count.
  long lastBooking() const { return next - 1; }
};

/// What a cost-centre file must hold by the log.
struct LoggedFile {
  /// nullopt: the file should not be there.
  std::optional<books::Digest> digest;
  /// The entry that named it; 0 for none.
  long entry = 0;
  /// The entry is the log's begin: the file as the program found it.
  bool fromBegin = false;
};

/// The cost-centre files the log names: count, headings and short names.
inline constexpr int kLoggedCentreFiles = 3;

class LogReplay {
 public:
  /// One line of the log without its CR LF, in order (a last line whose
  /// line end an append did not write is a line all the same).
  void line(std::string_view text);
  /// Ends the log: a last line cut short is a note. Call once.
  void end();

  /// Month 1 to 12 after its last entry, and before it: nullopt where no
  /// entry changed it.
  const LoggedMonth& month(int month) const { return months_[month - 1]; }
  std::optional<LoggedMonth> monthBefore(int month) const;
  /// Count, headings and short names (CentreFile's order), the same.
  const LoggedFile& centre(int file) const { return centres_[file]; }
  const std::optional<LoggedFile>& centreBefore(int file) const {
    return centresBefore_[file];
  }
  /// The entry whose change a month's state before it misses, in a few
  /// words ("Buchung in Satz 9"), for the notes.
  std::string lastChange(int month) const;
  /// The whole entries read.
  long wholeEntries() const { return wholeEntries_; }
  /// The last whole entry; nullopt when there is none.
  const std::optional<books::LogEntry>& last() const { return last_; }
  const books::Digest& lastDigest() const { return lastDigest_; }
  std::vector<ReplayMessage>& findings() { return findings_; }
  std::vector<ReplayMessage>& notes() { return notes_; }

 private:
  void follow(const books::LogEntry& entry, const books::Digest& digest);
  void apply(const books::LogEntry& entry);
  void begin(const books::LogEntry& entry);
  void booking(const books::LogEntry& entry, bool carry);
  void deletion(const books::LogEntry& entry);
  void centres(const books::LogEntry& entry);
  void wrongEntry(const books::LogEntry& entry, std::string_view what);
  /// Month `month`'s state about to be replaced by entry `entry`.
  LoggedMonth& replaceMonth(int month);

  struct Header {
    long next = books::kFirstBookingRecord;
    double receipts = 0;
    double expenditures = 0;
    long entry = 0;
  };

  std::array<LoggedMonth, 12> months_;
  /// The state before a month's last entry where that replaced it (carry,
  /// delete, a booking into a new file).
  std::array<std::optional<LoggedMonth>, 12> monthsBefore_;
  /// Where a month's last entry was a booking into the file it had: the
  /// header before it. The state before is then the state without the
  /// records from that header's next on, so that a booking copies none.
  std::array<std::optional<Header>, 12> headerBefore_;
  /// Each month's last event, which a repeat of it (a change finished
  /// again after a cut) is told by.
  enum class Event { kNone, kBegin, kBooking, kCarry, kDelete };
  std::array<Event, 12> lastEvent_{};
  std::array<LoggedFile, kLoggedCentreFiles> centres_;
  std::array<std::optional<LoggedFile>, kLoggedCentreFiles> centresBefore_;
  long lines_ = 0;
  /// The number the entry last read carries.
  long entries_ = 0;
  long wholeEntries_ = 0;
  std::optional<books::LogEntry> last_;
  books::Digest lastDigest_{};
  /// The line number of a line that is no entry, not yet followed by one.
  long tornLine_ = 0;
  /// The entry being applied broke the chain (which is told already).
  bool chainBroken_ = false;
  std::vector<ReplayMessage> findings_;
  std::vector<ReplayMessage> notes_;
};

/// "Eintrag Nr. 17".
std::string entryName(long number);

}  // namespace reports
