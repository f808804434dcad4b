// The check of the books against their change log (books/change_log.h):
// the log's chain of digests, and its entries replayed in order into what
// each month file and cost-centre file must hold, compared with what the
// files hold. Each finding names its month (or its file) and its record
// where there is one, in one plain German sentence (UTF-8) ending in a full
// stop, like MonthCheck's. What a power cut leaves is no finding but a
// note: a line of the log cut short, a last change of a file that never
// reached it (the file still as it was before its entry), a deletion whose
// file is still there as the entry names it.
//
// The files are handed over before the log: the log is written before
// each change, so every change a file shows has its entry in a log read
// after it, even while the screen program goes on booking beside the
// check. Of a month only a digest per record is kept (the records that
// the log's first entry counted as one digest over them all); of the log
// only the state it replays. Pure: no I/O, nothing thrown; the caller
// reads.
//
// The order of the calls:
//   LogCheck check(firstLine, shown);     the log's first line, read first
//   per month file:   beginMonth, record ... , endMonth
//   per cost-centre file:   centreFile
//   per line of the log:    logLine
//   per month of monthsToReadAgain(): beginMonth, record ..., endMonth
//     again, and monthFileDigest where wantsFileDigest says so
//   finish()
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "books/change_log.h"
#include "books/month_journal.h"

namespace reports {

struct LogFinding {
  /// 1 to 12; 0 for one about the log or a cost-centre file.
  int month = 0;
  /// Where month is 0: the file's name in UTF-8 ("PROTOKOL", "AUFTEIL").
  std::string file;
  /// 0 where the finding concerns no one record; 1 is the header.
  long record = 0;
  /// One German sentence, UTF-8, ending in a full stop.
  std::string text;
};

/// The cost-centre files, as the log's entries name them.
enum class CentreFile { kCount, kHeadings, kShortNames };

struct LogVerdict {
  /// False when the drive holds no log with a whole entry: then nothing
  /// was checked against it and there are no findings.
  bool hasLog = false;
  /// The log's chain first, then the months in order, then the
  /// cost-centre files.
  std::vector<LogFinding> findings;
  /// What a power cut or a diskette change left, in the same order.
  std::vector<LogFinding> notes;
  /// The whole entries of the log.
  long entries = 0;
  /// The last whole entry's number, time and digest.
  long lastNumber = 0;
  std::string lastTime;
  books::Digest lastDigest{};
};

class LogCheck {
 public:
  /// `firstLine`: the log's first line, read before any file (nullopt when
  /// there was no log then); it says which records to hash as one.
  /// `shownMonth`: 0 checks every month file and the cost-centre files;
  /// 1 to 12 only that month (the chain is always checked).
  explicit LogCheck(std::optional<std::string_view> firstLine,
                    int shownMonth = 0);
  ~LogCheck();
  LogCheck(const LogCheck&) = delete;
  LogCheck& operator=(const LogCheck&) = delete;

  /// Whether the month's file is to be handed over at all.
  bool wants(int month) const;

  /// A month file on the drive, measured as MonthJournal::measure gives
  /// it. A month that is not handed over is missing. Requires: wants(month).
  void beginMonth(int month, const books::MonthExtent& extent);
  /// The records from 2 up, in order, as far as the header counts them
  /// (MonthCheck::header's last booking).
  void record(long record, const diskette::Record& bytes);
  void endMonth();

  /// A cost-centre file's digest (books::fileDigest); nullopt when it is
  /// missing. Each file once, before the log.
  void centreFile(CentreFile file, std::optional<books::Digest> digest);

  /// One line of the log without its CR LF, in order; a last piece
  /// without a line end is a line too (the text of an entry whose append
  /// was cut off only in its line end is whole).
  void logLine(std::string_view line);

  /// The months whose records must be handed over again, now that the log
  /// says what it expects of them: the log's first entry was not yet there
  /// or not as read, or a month was written anew or deleted since. Rare.
  std::vector<int> monthsToReadAgain();
  /// Whether the month file's digest over all its bytes is wanted: its
  /// last entry deleted it and it is still there, or the log began over
  /// a file its header cannot count.
  bool wantsFileDigest(int month) const;
  void monthFileDigest(int month, const books::Digest& digest);

  LogVerdict finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace reports
