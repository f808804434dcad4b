// The check of a month file's books: whether its header fits the file and
// the bookings, and whether each booking is one journal entry could have
// written (a day of the month, a known VAT key with its VAT, a cost centre
// that is set up), with the running cash balance kept over the month.
// Each finding names its record and says in one plain German sentence
// (UTF-8) what is wrong. The month is handed over record by record, so it
// is never held whole. Pure: no I/O, nothing thrown.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "books/month_journal.h"
#include "books/vat.h"

namespace reports {

enum class FindingKind {
  /// The header cannot count the file's bookings (books::MonthFault): the
  /// readers refuse the month.
  kHeaderRecord,
  /// Bytes after the last counted booking, which the readers ignore and
  /// the next journal entry writes over.
  kBeyondLastBooking,
  /// The header's totals differ from the bookings' sums.
  kHeaderTotals,
  /// A date that names no day of the month, or a day of another month.
  kDate,
  /// A day before the day of the booking before it.
  kDateOrder,
  /// A kind other than "E" and "A".
  kKind,
  /// A VAT key other than "0" to "3" and the blank of a hand-typed VAT.
  kVatKey,
  /// A VAT amount more than a cent away from what the key gives.
  kVatAmount,
  /// An expenditure without a cost centre that is set up.
  kCostCentre,
  /// The running cash balance below zero.
  kNegativeBalance,
  /// A control character (bytes 0 to 31 and 127) in a text field.
  kControlByte,
};

struct Finding {
  /// 1 to 12.
  int month = 1;
  /// 1 for the header.
  long record = 1;
  FindingKind kind = FindingKind::kHeaderRecord;
  /// One German sentence, UTF-8, ending in a full stop.
  std::string text;
};

/// The check of one month file. Call header() once, then booking() for
/// records 2 up to the record header() returns, in order, then finish().
class MonthCheck {
 public:
  /// `centreCount` is the number of cost centres set up on the drive (0:
  /// no expenditure needs one); `openingBalance` is the cash when the
  /// month begins; `rates` are the keys' rates in the month, which a
  /// booking's VAT must agree with. Requires: 1 <= month <= 12.
  MonthCheck(int month, int centreCount, double openingBalance,
             const books::KeyRates& rates = books::kDeliveredRates);

  /// The file as MonthJournal::measure gives it. Returns the last booking
  /// to check: below 2 when there is none or the header cannot count them,
  /// the last whole record when the file ends before the counted ones.
  long header(const books::MonthExtent& extent);
  /// The booking in record `record` as the file holds it; only the fields
  /// a check looks at are decoded.
  void booking(long record, const diskette::Record& bytes);
  void booking(long record, const books::JournalRecord& booking);
  /// The findings in record order; the header's first.
  std::vector<Finding> finish();

  /// The cash after the bookings handed over so far.
  double balance() const { return balance_; }
  /// The bookings handed over so far.
  long bookings() const { return bookings_; }

 private:
  void add(long record, FindingKind kind, std::string text);
  void checkDate(long record, std::string_view date);
  void checkVat(long record, const diskette::Record& bytes, double gross);
  /// Adds what the booking brings into the cash (negative when it pays).
  void followBalance(long record, double cash);
  void checkTotals();

  int month_;
  /// UTF-8, for the sentences.
  std::string monthName_;
  int centreCount_;
  double balance_;
  books::KeyRates rates_;
  long bookings_ = 0;
  std::vector<Finding> findings_;

  books::JournalHeader header_;
  /// A header that cannot be compared with the bookings.
  bool headerDamaged_ = false;
  bool continued_ = false;
  /// The bookings summed as journal entry sums them into the header.
  books::RunningTotals totals_;

  /// The day and date text of the last booking whose day could be read.
  int lastDay_ = 0;
  std::array<char, books::layout::kDateLength> lastDate_{};
  long lastDateRecord_ = 0;

  long firstNegative_ = 0;
  double firstNegativeBalance_ = 0;
  long lowestRecord_ = 0;
  double lowest_ = 0;
};

}  // namespace reports
