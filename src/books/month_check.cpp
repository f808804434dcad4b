/*
 * Checks one month's bookings as they are read and collects German sentences about whatever does
 * not agree. header() comes first and gives the last record to read, then booking() takes the
 * bookings one by one in record order, and finish() hands over the findings. The order matters
 * because the balance, the last date and the sums carry over from booking to booking, and the
 * totals can be compared only at the end. A booking with a finding still goes through the other
 * checks and still counts in the sums.
 */
#include "books/month_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/blanks.h"
#include "base/cp437.h"
#include "base/format_amount.h"
#include "base/number_text.h"
#include "books/booking_kinds.h"
#include "books/month_export.h"
#include "books/vat.h"

namespace books {
namespace {

// Sums of doubles that agree in cents; a real difference is a cent or more.
constexpr double kHalfCent = 0.005;
// "more than a cent", with room for the double nearest to each cent.
constexpr double kVatTolerance = 0.0105;
// The header names the next free record, so a file filled up to the last booking record names one
// more than that.
constexpr long kLastNextRecord = kLastBookingRecord + 1;

// Without a year February may have its 29th.
int daysIn(int month) {
  // The month must be 1 to 12, as it indexes the table unchecked.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  return kDays[month - 1];
}

// The parts of a typed date; -1 for a part that is not there.
struct TypedDate {
  int day = -1;
  int month = -1;
};

// The typed date as journal entry stores it: the day's digits ("15"),
// optionally a point and the month's digits ("15.03."). At most three
// digits each, so that a long run of digits cannot overflow.
TypedDate readDate(std::string_view date) {
  TypedDate typed;
  std::size_t i = 0;
  while (i < date.size() && date[i] == ' ') ++i;
  // Reads on from i and leaves it at the first character not taken, so that the point can be
  // looked for there. "15.03." gives 15 and then 3; "1234" gives 123, and as a "4" follows instead
  // of a point, no month is read.
  auto digits = [&date, &i] {
    int value = -1;
    for (std::size_t n = 0; n < 3 && i < date.size(); ++n, ++i) {
      auto d = static_cast<unsigned>(date[i] - '0');
      if (d > 9) break;
      value = (value < 0 ? 0 : value * 10) + static_cast<int>(d);
    }
    return value;
  };
  typed.day = digits();
  if (typed.day >= 0 && i < date.size() && date[i] == '.') {
    ++i;
    typed.month = digits();
  }
  return typed;
}

std::string quoted(const std::string& field) {
  return "„" + base::trimBlanks(fieldText(field)) + "“";
}

std::string amount(double value) { return base::formatAmount(value).text; }

// The sentence's name of each checked text field.
struct TextField {
  std::string JournalRecord::*field;
  const char* name;
};
constexpr TextField kTextFields[] = {
    {&JournalRecord::date, "Datum"},
    {&JournalRecord::receiptNo, "Beleg"},
    {&JournalRecord::text, "Text"},
    {&JournalRecord::assignment, "Zuordnung"},
};

// Whether a control character (a byte below 32, or 127) is among the
// bytes, for the check reads every text of the year: words of eight bytes
// (or four) at a time, the last one overlapping the one before. A byte
// below 32 has its top three bits clear; 127 is the byte that XOR 127
// clears.
template <typename Word>
bool anyControlByte(Word word) {
  constexpr Word kOnes = static_cast<Word>(0x0101010101010101ULL);
  constexpr Word kHighs = kOnes * 0x80;
  // Subtracting one from a zero byte sets its top bit, and ~w discards bytes whose top bit was set
  // before. A borrow can wrongly mark a byte above a zero byte, but only when there is a zero
  // byte, so the yes or no stays right.
  auto hasZeroByte = [](Word w) {
    return static_cast<Word>((w - kOnes) & ~w & kHighs) != 0;
  };
  return hasZeroByte(word & static_cast<Word>(kOnes * 0xE0)) ||
         hasZeroByte(word ^ static_cast<Word>(kOnes * 0x7F));
}

// Needs at least one word of text, because the last word is read back from the end. Eleven bytes
// with an 8-byte word are read as 0 to 7 and 3 to 10; exactly eight are read once, by the last
// load alone.
template <typename Word>
bool wordsHoldControlByte(std::string_view text) {
  Word word;
  for (std::size_t i = 0; i + sizeof word < text.size(); i += sizeof word) {
    std::memcpy(&word, text.data() + i, sizeof word);
    if (anyControlByte(word)) return true;
  }
  std::memcpy(&word, text.data() + text.size() - sizeof word, sizeof word);
  return anyControlByte(word);
}

// Says yes also for zero bytes that merely fill the end of a field; controlByte decides on those.
bool mayHoldControlByte(std::string_view text) {
  if (text.size() >= 8) return wordsHoldControlByte<std::uint64_t>(text);
  if (text.size() >= 4) return wordsHoldControlByte<std::uint32_t>(text);
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) return true;
  }
  return false;
}

// The first control character's place (from 1) and code; blanks and the
// zero bytes of a field that was never set do not count at its end.
std::optional<std::pair<std::size_t, int>> controlByte(
    const std::string& field) {
  for (std::size_t i = 0; i < field.size(); ++i) {
    auto b = static_cast<unsigned char>(field[i]);
    if (b >= 32 && b != 127) continue;
    // A zero byte counts as the field's end only if nothing but blanks and zeros follow: "AB",
    // zero, blank gives nothing, while "A", zero, "B" gives place 2 and code 0.
    if (b == 0 && field.find_first_not_of(std::string_view(" \0", 2), i) ==
                      std::string::npos) {
      return std::nullopt;
    }
    return std::make_pair(i + 1, static_cast<int>(b));
  }
  return std::nullopt;
}

// The sentences, out of the way of the checks that mostly find nothing.
[[gnu::cold]] std::string kindSentence(const std::string& kind) {
  return "Die Art " + quoted(kind) +
         " ist weder E (Einnahme) noch A (Ausgabe).";
}

[[gnu::cold]] std::string noDaySentence(const std::string& date) {
  return "Das Datum " + quoted(date) + " nennt keinen Tag des Monats.";
}

[[gnu::cold]] std::string otherMonthSentence(const std::string& date,
                                             const std::string& monthName) {
  return "Das Datum " + quoted(date) + " liegt nicht im " + monthName + ".";
}

[[gnu::cold]] std::string backwardsSentence(const std::string& date,
                                            long lastRecord,
                                            const std::string& lastDate) {
  return "Das Datum " + quoted(date) + " liegt vor dem der Buchung in Satz " +
         std::to_string(lastRecord) + " (" + quoted(lastDate) + ").";
}

[[gnu::cold]] std::string vatKeySentence(const std::string& key) {
  return "Den USt-Schlüssel " + quoted(key) +
         " gibt es nicht (0 bis 3, leer bei händischer Umsatzsteuer).";
}

[[gnu::cold]] std::string vatAmountSentence(const JournalRecord& booking,
                                            const std::string& key,
                                            double expected) {
  return "Die Umsatzsteuer " + amount(booking.vatAmount) +
         " weicht um mehr als einen Cent von " + amount(expected) +
         " ab, die der Schlüssel " + key + " für " + amount(booking.amount) +
         " ergibt.";
}

[[gnu::cold]] std::string costCentreSentence(const std::string& key,
                                             int centreCount) {
  std::string typed = base::trimBlanks(fieldText(key));
  return "Die Ausgabe hat keine angelegte Kostenstelle (" +
         (typed.empty() ? std::string("kein Schlüssel")
                        : "Schlüssel " + quoted(key)) +
         ", angelegt sind 1 bis " + std::to_string(centreCount) + ").";
}

[[gnu::cold]] std::string controlSentence(const char* field, std::size_t place,
                                          int code) {
  return std::string("Im Feld ") + field + " steht an Stelle " +
         std::to_string(place) + " ein Steuerzeichen (Code " +
         std::to_string(code) + ").";
}

}  // namespace

MonthCheck::MonthCheck(int month, int centreCount, double openingBalance)
    : month_(month),
      monthName_(base::cp437ToUtf8(monthNameOf(month))),
      centreCount_(centreCount),
      balance_(openingBalance) {}

void MonthCheck::add(long record, FindingKind kind, std::string text) {
  findings_.push_back({month_, record, kind, std::move(text)});
}

// Returns the last record whose booking is to be read, or kHeaderRecord when there is none. A next
// record of 5 gives 4; if the file ends at record 3, it gives 3 and reports the gap. In both
// failing cases headerDamaged_ keeps finish() from comparing the totals with bookings that are
// incomplete.
long MonthCheck::header(const JournalHeader& header, long recordCount) {
  header_ = header;
  if (!sensibleNextRecord(header.nextRecord)) {
    headerDamaged_ = true;
    add(kHeaderRecord, FindingKind::kHeaderRecord,
        "Der Kopfsatz nennt als nächsten Satz " +
            base::trimBlanks(base::numberText(header.nextRecord)) +
            ", möglich sind 2 bis " + std::to_string(kLastNextRecord) +
            "; die Buchungen sind nicht geprüft.");
    return kHeaderRecord;
  }
  long last = header.nextRecord == 0 ? kHeaderRecord
                                     : static_cast<long>(header.nextRecord) - 1;
  if (recordCount < last) {
    headerDamaged_ = true;
    add(kHeaderRecord, FindingKind::kHeaderRecord,
        "Der Kopfsatz nennt Buchungen bis Satz " + std::to_string(last) +
            ", die Datei reicht aber nur bis Satz " +
            std::to_string(recordCount) + ".");
    return recordCount;
  }
  return last;
}

void MonthCheck::booking(long record, const JournalRecord& booking) {
  ++bookings_;
  if (isCarryOverBooking(record, booking)) continued_ = true;
  if (booking.kind != "E" && booking.kind != "A") [[unlikely]] {
    add(record, FindingKind::kKind, kindSentence(booking.kind));
  }
  checkDate(record, booking);
  checkVat(record, booking);
  checkCostCentre(record, booking);
  checkTexts(record, booking);
  // The balance takes its side from isReceipt, the sums theirs from addsToHeaderReceipts, since
  // checkTotals holds the sums against the header.
  followBalance(record, booking);
  (addsToHeaderReceipts(booking.kind) ? receipts_ : expenditures_) +=
      booking.amount;
}

// A date without a usable day or in another month leaves the remembered day alone, so the next
// booking is compared with the last usable date. A date that runs backwards does become the new
// reference: days 10, 5, 7 give one finding, for the 5.
void MonthCheck::checkDate(long record, const JournalRecord& booking) {
  TypedDate typed = readDate(booking.date);
  if (typed.day < 1 || typed.day > daysIn(month_)) [[unlikely]] {
    add(record, FindingKind::kDate, noDaySentence(booking.date));
    return;
  }
  if (typed.month >= 0 && typed.month != month_) [[unlikely]] {
    add(record, FindingKind::kDate,
        otherMonthSentence(booking.date, monthName_));
    return;
  }
  if (typed.day < lastDay_) [[unlikely]] {
    add(record, FindingKind::kDateOrder,
        backwardsSentence(booking.date, lastDateRecord_,
                          std::string(lastDate_.data(), lastDateLength_)));
  }
  lastDay_ = typed.day;
  lastDateRecord_ = record;
  // A fixed copy: most dates are the field's eight bytes.
  lastDateLength_ = std::min(booking.date.size(), lastDate_.size());
  // Both branches copy the same bytes; the first has a length known at compile time, which
  // compilers turn into a plain load and store.
  if (lastDateLength_ == lastDate_.size()) {
    std::memcpy(lastDate_.data(), booking.date.data(), lastDate_.size());
  } else {
    std::memcpy(lastDate_.data(), booking.date.data(), lastDateLength_);
  }
}

void MonthCheck::checkVat(long record, const JournalRecord& booking) {
  const std::string& key = booking.vatKey;
  // A blank key: the VAT was typed by hand and has no rate to agree with.
  if (key == " ") return;
  if (!isVatKey(key)) [[unlikely]] {
    add(record, FindingKind::kVatKey, vatKeySentence(key));
    return;
  }
  double expected = computeVat(booking.amount, key);
  // With 20.00 expected, a stored 20.01 passes and 20.02 is reported.
  if (std::fabs(booking.vatAmount - expected) > kVatTolerance) [[unlikely]] {
    add(record, FindingKind::kVatAmount,
        vatAmountSentence(booking, key, expected));
  }
}

void MonthCheck::checkCostCentre(long record, const JournalRecord& booking) {
  // Without any cost centre set up there is none an expense could name, so the check is skipped.
  if (isReceipt(booking) || centreCount_ == 0) return;
  std::optional<int> centre = costCentreOf(booking);
  if (centre && *centre <= centreCount_) [[likely]]
    return;
  add(record, FindingKind::kCostCentre,
      costCentreSentence(booking.allocationKey, centreCount_));
}

void MonthCheck::checkTexts(long record, const JournalRecord& booking) {
  for (const TextField& f : kTextFields) {
    if (!mayHoldControlByte(booking.*f.field)) [[likely]]
      continue;
    if (auto control = controlByte(booking.*f.field)) {
      add(record, FindingKind::kControlByte,
          controlSentence(f.name, control->first, control->second));
    }
  }
}

// Remembers two places, the first record that took the balance below zero and the record where it
// was lowest; 0 in either means none yet. Balances of -5, -20 and -20 give the first and the
// second record, since an equal balance does not replace the lowest.
void MonthCheck::followBalance(long record, const JournalRecord& booking) {
  balance_ += isReceipt(booking) ? booking.amount : -booking.amount;
  // Leftovers of adding doubles are no missing cash: a balance of -0.004 passes.
  if (balance_ >= -kHalfCent) return;
  if (firstNegative_ == 0) {
    firstNegative_ = record;
    firstNegativeBalance_ = balance_;
  }
  if (lowestRecord_ == 0 || balance_ < lowest_) {
    lowest_ = balance_;
    lowestRecord_ = record;
  }
}

void MonthCheck::checkTotals() {
  auto differ = [](double a, double b) {
    // 0.1 + 0.2 agrees with 0.3 here, though the doubles differ, while totals a whole cent apart
    // do not.
    return std::fabs(a - b) >= kHalfCent;
  };
  if (continued_) {
    // The header keeps the whole month's totals, while the bookings begin
    // with the balance brought forward: only the balances can agree.
    double headerBalance = header_.totalReceipts - header_.totalExpenditures;
    // With header totals of 500 and 300, and bookings of 150 brought forward, 100 received and 50
    // paid, both balances are 200, although neither receipts nor expenditures match.
    double bookedBalance = receipts_ - expenditures_;
    if (differ(headerBalance, bookedBalance)) {
      add(kHeaderRecord, FindingKind::kHeaderTotals,
          "Einnahmen weniger Ausgaben im Kopfsatz (" + amount(headerBalance) +
              ") weichen vom Saldo der Buchungen mit dem Übertrag (" +
              amount(bookedBalance) + ") ab.");
    }
    return;
  }
  if (differ(header_.totalReceipts, receipts_)) {
    add(kHeaderRecord, FindingKind::kHeaderTotals,
        "Die Einnahmen im Kopfsatz (" + amount(header_.totalReceipts) +
            ") weichen von der Summe der Einnahmen (" + amount(receipts_) +
            ") ab.");
  }
  if (differ(header_.totalExpenditures, expenditures_)) {
    add(kHeaderRecord, FindingKind::kHeaderTotals,
        "Die Ausgaben im Kopfsatz (" + amount(header_.totalExpenditures) +
            ") weichen von der Summe der Ausgaben (" + amount(expenditures_) +
            ") ab.");
  }
}

// To be called once, after the last booking, because the list is moved out to the caller.
std::vector<Finding> MonthCheck::finish() {
  if (!headerDamaged_) checkTotals();
  if (firstNegative_ != 0) {
    std::string text = "Der Kassastand steht nach dieser Buchung unter null (" +
                       amount(firstNegativeBalance_) + ")";
    if (lowestRecord_ != firstNegative_) {
      text += "; am tiefsten steht er im " + monthName_ + " nach Satz " +
              std::to_string(lowestRecord_) + " bei " + amount(lowest_);
    }
    add(firstNegative_, FindingKind::kNegativeBalance, text + ".");
  }
  // Findings on the totals and the balance were added after those of the bookings; sorting brings
  // them to their record. The sort is stable, so several findings on one record stay in the order
  // of the checks.
  std::stable_sort(
      findings_.begin(), findings_.end(),
      [](const Finding& a, const Finding& b) { return a.record < b.record; });
  return std::move(findings_);
}

}  // namespace books
