/*
 * Checks one month's bookings as their raw records are handed over, gathering a German sentence
 * for each thing that does not fit. The header goes first: it settles how far the bookings can be
 * read and whether its totals may be compared later. Each booking is then read in place, without
 * decoding the whole record, and tested on its own and against what earlier ones left behind: the
 * running cash, the last readable date and the sums. Closing the month compares those sums with
 * the header, adds the finding about negative cash and puts the findings in record order. Since
 * the date order and the balance build up from call to call, bookings must come in file order.
 */
#include "reports/month_check.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/blanks.h"
#include "base/cp437.h"
#include "base/format_amount.h"
#include "base/number_text.h"
#include "books/booking_dates.h"
#include "books/booking_kinds.h"
#include "books/mbf.h"
#include "books/vat.h"
#include "reports/month_export.h"

namespace reports {
namespace {

// Sums of doubles that agree in cents; a real difference is a cent or more.
constexpr double kHalfCent = 0.005;
// "more than a cent", with room for the double nearest to each cent.
constexpr double kVatTolerance = 0.0105;

// Without a year February may have its 29th: the days of a leap year.
int daysIn(int month) { return books::daysInMonth(month, 2000); }

// Trims before quoting, so a fixed-width field shows without its blank filling and a wholly blank
// one shows as an empty pair of quotes.
std::string quoted(std::string_view field) {
  return "„" + base::trimBlanks(fieldText(std::string(field))) + "“";
}

std::string amount(double value) { return base::formatAmount(value).text; }

// A booking's fields read where the record holds them, without decoding
// the whole record: the check reads every booking of a year.
class RawBooking {
 public:
  // Keeps a reference, so the record must outlive this object and each view taken from it.
  explicit RawBooking(const diskette::Record& record) : r_(record) {}

  // A view into the record's own bytes with no bounds check: offset and length must come from the
  // layout.
  std::string_view field(std::size_t offset, std::size_t length) const {
    return {reinterpret_cast<const char*>(r_.data()) + offset, length};
  }
  std::string_view date() const {
    return field(books::layout::kDate, books::layout::kDateLength);
  }
  std::string_view allocationKey() const {
    return field(books::layout::kAllocationKey,
                 books::layout::kAllocationKeyLength);
  }
  char kind() const { return static_cast<char>(r_[books::layout::kKind]); }
  char vatKey() const { return static_cast<char>(r_[books::layout::kVatKey]); }
  double amount() const {
    return books::decodeMbf(r_.data() + books::layout::kAmount);
  }
  double vatAmount() const {
    return books::decodeMbf(r_.data() + books::layout::kVatAmount);
  }
  // Judged by the whole kind field, while kind() gives its first byte alone.
  bool receipt() const {
    return books::isReceiptKind(
        field(books::layout::kKind, books::layout::kKindLength));
  }
  bool carryOver(long record) const {
    return books::isCarryOverBooking(
        record, field(books::layout::kKind, books::layout::kKindLength),
        field(books::layout::kText, books::layout::kTextLength),
        field(books::layout::kReceiptNo, books::layout::kReceiptNoLength));
  }
  /// The `Length` bytes of the record from `offset` as an 8-byte word,
  /// filled up with blanks. Eight bytes are loaded and the rest masked, for
  /// a word put together in memory could not be read straight back.
  /// Requires: offset + 8 <= the record's size.
  template <std::size_t Length>
  std::uint64_t word(std::size_t offset) const {
    // Zero or more than eight bytes would make the shifts below meaningless.
    static_assert(Length >= 1 && Length <= 8);
    constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
    // Selects the first Length bytes in memory order: the low end of the word on a little-endian
    // machine, the high end otherwise. For Length 4 on little-endian that is 0xFFFFFFFF. Length 8
    // is decided first because shifting a 64-bit one by 64 is undefined.
    constexpr std::uint64_t kKept = Length == 8 ? ~0ULL
                                    : std::endian::native == std::endian::little
                                        ? (1ULL << (8 * Length)) - 1
                                        : ~0ULL << (8 * (8 - Length));
    std::uint64_t w;
    // Copied with memcpy because a field may start at an unaligned offset, where reading through a
    // cast pointer would be undefined.
    std::memcpy(&w, r_.data() + offset, sizeof w);
    // Bytes of the neighbouring fields are replaced by blanks, which are 32 and so do not look
    // like control characters.
    return (w & kKept) | (kBlanks & ~kKept);
  }

 private:
  const diskette::Record& r_;
};

// Whether a control character (a byte below 32, or 127) is in the word: a
// byte below 32 has its top three bits clear; 127 is the byte that XOR 127
// clears.
bool anyControlByte(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = kOnes * 0x80;
  // Taking 1 from a zero byte borrows and sets its top bit: 0x00 becomes 0xFF. The "& ~w" drops
  // bytes whose top bit was set before. A borrow can also mark a 0x01 above a zero byte, but only
  // when there is a zero byte, so the yes or no for the whole word is exact.
  auto hasZeroByte = [](std::uint64_t w) {
    return ((w - kOnes) & ~w & kHighs) != 0;
  };
  // With the mask 0xE0, 0x1F becomes 0 and is found, while 0x20 stays 0x20 and 0x84 becomes 0x80,
  // so blanks and bytes from 128 up pass.
  return hasZeroByte(word & (kOnes * 0xE0)) ||
         hasZeroByte(word ^ (kOnes * 0x7F));
}

// The text fields a check reads, with their names in the sentences.
struct TextField {
  std::size_t offset;
  std::size_t length;
  const char* name;
};
// Must name the same fields as mayHoldControlByte(), which decides whether this table is walked at
// all. Its order is the order of the findings within a record.
constexpr TextField kTextFields[] = {
    {books::layout::kDate, books::layout::kDateLength, "Datum"},
    {books::layout::kReceiptNo, books::layout::kReceiptNoLength, "Beleg"},
    {books::layout::kText, books::layout::kTextLength, "Text"},
    {books::layout::kAssignment, books::layout::kAssignmentLength, "Zuordnung"},
};

// Whether a text field of the record may hold a control character: the
// fields as words of eight bytes, the text's two overlapping.
bool mayHoldControlByte(const RawBooking& b) {
  // The two text words cover bytes 0 to 7 and 7 to 14, which is the whole text only at length 15.
  // With another length, bytes would be missed or a neighbouring field read.
  static_assert(books::layout::kDateLength == 8 &&
                books::layout::kTextLength == 15);
  // True is only a suspicion: the zero bytes at the end of an unset field raise it too, and
  // controlByte() then sorts them out. False is final.
  return anyControlByte(b.word<8>(books::layout::kDate)) ||
         anyControlByte(b.word<8>(books::layout::kText)) ||
         anyControlByte(b.word<8>(books::layout::kText + 7)) ||
         anyControlByte(b.word<books::layout::kReceiptNoLength>(
             books::layout::kReceiptNo)) ||
         anyControlByte(b.word<books::layout::kAssignmentLength>(
             books::layout::kAssignment));
}

// The first control character's place (from 1) and code; blanks and the
// zero bytes of a field that was never set do not count at its end.
std::optional<std::pair<std::size_t, int>> controlByte(std::string_view field) {
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Where char is signed, a byte from 128 up would be negative and pass for one below 32.
    auto b = static_cast<unsigned char>(field[i]);
    if (b >= 32 && b != 127) continue;
    // A zero byte is let go only if nothing but blanks and zeros follows: "AB" and then zeros
    // gives no finding, while "A", zero, "B" gives place 2, code 0. The view's length 2 is spelled
    // out because the zero would otherwise end the string.
    if (b == 0 && field.find_first_not_of(std::string_view(" \0", 2), i) ==
                      std::string_view::npos) {
      return std::nullopt;
    }
    return std::make_pair(i + 1, static_cast<int>(b));
  }
  return std::nullopt;
}

// The sentences, out of the way of the checks that mostly find nothing.
[[gnu::cold]] std::string kindSentence(std::string_view kind) {
  return "Die Art " + quoted(kind) +
         " ist weder E (Einnahme) noch A (Ausgabe).";
}

[[gnu::cold]] std::string noDaySentence(std::string_view date) {
  return "Das Datum " + quoted(date) + " nennt keinen Tag des Monats.";
}

[[gnu::cold]] std::string otherMonthSentence(std::string_view date,
                                             const std::string& monthName) {
  return "Das Datum " + quoted(date) + " liegt nicht im " + monthName + ".";
}

[[gnu::cold]] std::string backwardsSentence(std::string_view date,
                                            long lastRecord,
                                            std::string_view lastDate) {
  return "Das Datum " + quoted(date) + " liegt vor dem der Buchung in Satz " +
         std::to_string(lastRecord) + " (" + quoted(lastDate) + ").";
}

[[gnu::cold]] std::string vatKeySentence(std::string_view key) {
  return "Den USt-Schlüssel " + quoted(key) +
         " gibt es nicht (0 bis 3, leer bei händischer Umsatzsteuer).";
}

[[gnu::cold]] std::string vatAmountSentence(const RawBooking& b, char key,
                                            double expected) {
  return "Die Umsatzsteuer " + amount(b.vatAmount()) +
         " weicht um mehr als einen Cent von " + amount(expected) +
         " ab, die der Schlüssel " + key + " für " + amount(b.amount()) +
         " ergibt.";
}

[[gnu::cold]] std::string costCentreSentence(std::string_view key,
                                             int centreCount) {
  // Trimmed only to tell a blank key, which gets its own wording, from one that was typed.
  std::string typed = base::trimBlanks(fieldText(std::string(key)));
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

constexpr long kRecordBytes = static_cast<long>(diskette::kRecordSize);

std::string bytesText(long bytes) {
  return std::to_string(bytes) + (bytes == 1 ? " Byte" : " Bytes");
}

// What follows a place in the file, in whole records and the bytes of a
// part one, as an object of "enthält".
std::string beyondText(long bytes) {
  // Two full records and 5 bytes give "2 ganze Sätze und 5 Bytes eines angefangenen Satzes"; zero
  // bytes give an empty text.
  const long whole = bytes / kRecordBytes;
  const long part = bytes % kRecordBytes;
  std::string text;
  if (whole > 0) {
    text =
        std::to_string(whole) + (whole == 1 ? " ganzen Satz" : " ganze Sätze");
  }
  if (part > 0) {
    if (!text.empty()) text += " und ";
    text += bytesText(part) + " eines angefangenen Satzes";
  }
  return text;
}

// The bytes of the part record a file ends in, when it does.
std::string partText(const books::MonthExtent& extent) {
  // The record cut off is the one after the last whole record: with 9 whole records and a rest,
  // the rest belongs to record 10.
  const long part = extent.fileBytes % kRecordBytes;
  if (part == 0) return {};
  return " und " + bytesText(part) + " des Satzes " +
         std::to_string(extent.wholeRecords() + 1);
}

[[gnu::cold]] std::string beyondSentence(long lastBooking, long bytes) {
  std::string where =
      lastBooking < books::kFirstBookingRecord
          ? std::string("hinter dem Kopfsatz, der keine Buchung zählt,")
          : "hinter der letzten gezählten Buchung (Satz " +
                std::to_string(lastBooking) + ")";
  return "Die Datei enthält " + where + " noch " + beyondText(bytes) +
         "; das zählt nicht zu den Buchungen, und die nächste "
         "Journaleingabe schreibt darüber, nachdem sie eine Kopie der Datei "
         "aufbewahrt hat.";
}

}  // namespace

// The balance starts from the opening cash, so the test for negative cash sees the real amount in
// hand; the sums compared with the header do not include it.
MonthCheck::MonthCheck(int month, int centreCount, double openingBalance,
                       const books::KeyRates& rates)
    : month_(month),
      monthName_(base::cp437ToUtf8(books::monthNameOf(month))),
      centreCount_(centreCount),
      balance_(openingBalance),
      rates_(rates) {}

void MonthCheck::add(long record, FindingKind kind, std::string text) {
  findings_.push_back({month_, record, kind, std::move(text)});
}

long MonthCheck::header(const books::MonthExtent& extent) {
  header_ = extent.header;
  // Any fault, even one that leaves some bookings readable, keeps finish() from comparing the
  // totals.
  headerDamaged_ = extent.fault != books::MonthFault::kNone;
  switch (extent.fault) {
    case books::MonthFault::kNone:
      break;
    case books::MonthFault::kHeaderCutShort:
      add(books::kHeaderRecord, FindingKind::kHeaderRecord,
          "Die Datei endet nach " + bytesText(extent.fileBytes) +
              " mitten im Kopfsatz; die Buchungen sind nicht geprüft.");
      // Returning the header's own record leaves the caller, who starts at record 2, nothing to
      // hand over.
      return books::kHeaderRecord;
    case books::MonthFault::kNextRecordOutOfRange:
      add(books::kHeaderRecord, FindingKind::kHeaderRecord,
          "Der Kopfsatz nennt als nächsten Satz " +
              base::trimBlanks(base::numberText(extent.header.nextRecord)) +
              ", möglich sind 2 bis " + std::to_string(books::kLastNextRecord) +
              "; die Buchungen sind nicht geprüft.");
      return books::kHeaderRecord;
    case books::MonthFault::kNoBookingsOverData:
      add(books::kHeaderRecord, FindingKind::kHeaderRecord,
          "Der Kopfsatz zählt keine Buchung, ist aber nicht leer, und die "
          "Datei enthält hinter ihm noch " +
              beyondText(extent.fileBytes - kRecordBytes) +
              "; so beginnt die Journaleingabe keinen Monat, die Buchungen "
              "sind nicht geprüft.");
      return books::kHeaderRecord;
    case books::MonthFault::kBookingsCutShort:
      add(books::kHeaderRecord, FindingKind::kHeaderRecord,
          "Der Kopfsatz nennt Buchungen bis Satz " +
              std::to_string(extent.lastBooking) +
              ", die Datei reicht aber nur bis Satz " +
              std::to_string(extent.wholeRecords()) + partText(extent) + ".");
      // The bookings that are wholly there are still checked: if the header counts up to record 12
      // and the file holds 9 whole records, 2 to 9 are handed over.
      return extent.wholeRecords();
  }
  // Only a header without a fault gets here. Surplus bytes do not mark it damaged, so its totals
  // are still compared.
  if (long beyond = extent.bytesBeyond(); beyond > 0) {
    add(extent.lastBooking + 1, FindingKind::kBeyondLastBooking,
        beyondSentence(extent.lastBooking, beyond));
  }
  return extent.lastBooking;
}

void MonthCheck::booking(long record, const books::JournalRecord& booking) {
  // Encoded to the file's form first, so that both ways in run the same checks.
  this->booking(record, books::encodeBooking(booking));
}

void MonthCheck::booking(long record, const diskette::Record& bytes) {
  RawBooking b(bytes);
  ++bookings_;
  // Stays set for the rest of the month and decides which comparison checkTotals() makes.
  if (b.carryOver(record)) continued_ = true;
  const char kind = b.kind();
  // An unknown kind is reported, but the booking goes through the remaining checks and still moves
  // the balance: whatever is not a receipt counts as paid out.
  if (kind != 'E' && kind != 'A') [[unlikely]] {
    add(record, FindingKind::kKind,
        kindSentence(
            b.field(books::layout::kKind, books::layout::kKindLength)));
  }
  checkDate(record, b.date());
  const double gross = b.amount();
  checkVat(record, bytes, gross);
  if (!b.receipt() && centreCount_ != 0) {
    std::optional<int> centre = books::centreOfKey(b.allocationKey());
    // With 3 centres set up, a key for centre 3 passes; one for centre 4, or one that gives no
    // centre, is a finding.
    if (!centre || *centre > centreCount_) [[unlikely]] {
      add(record, FindingKind::kCostCentre,
          costCentreSentence(b.allocationKey(), centreCount_));
    }
  }
  // The cheap test over whole words spares nearly every booking the byte loop. Each field then
  // reports its first control character and no further ones.
  if (mayHoldControlByte(b)) [[unlikely]] {
    for (const TextField& f : kTextFields) {
      if (auto control = controlByte(b.field(f.offset, f.length))) {
        add(record, FindingKind::kControlByte,
            controlSentence(f.name, control->first, control->second));
      }
    }
  }
  followBalance(record, b.receipt() ? gross : -gross);
  totals_.add(b.field(books::layout::kKind, books::layout::kKindLength), gross);
}

void MonthCheck::checkDate(long record, std::string_view date) {
  books::TypedDate typed = books::readTypedDate(date);
  // Tested before the month, so a date gets at most one of these two findings. Both return early,
  // so a date that failed does not become the one the next booking is compared with.
  if (typed.day < 1 || typed.day > daysIn(month_)) [[unlikely]] {
    add(record, FindingKind::kDate, noDaySentence(date));
    return;
  }
  // A negative month is not compared; the day alone then has to do.
  if (typed.month >= 0 && typed.month != month_) [[unlikely]] {
    add(record, FindingKind::kDate, otherMonthSentence(date, monthName_));
    return;
  }
  // Equal days are in order, and the starting value 0 lets the first booking pass.
  if (typed.day < lastDay_) [[unlikely]] {
    add(record, FindingKind::kDateOrder,
        backwardsSentence(
            date, lastDateRecord_,
            std::string_view(lastDate_.data(), lastDate_.size())));
  }
  // A date that went backwards becomes the new reference too: days 10, 5, 7 give one finding, for
  // the 5, because 7 is compared with 5.
  lastDay_ = typed.day;
  lastDateRecord_ = record;
  // The text is copied because the view points into the caller's record, which need not last
  // beyond this call.
  std::memcpy(lastDate_.data(), date.data(), lastDate_.size());
}

void MonthCheck::checkVat(long record, const diskette::Record& bytes,
                          double gross) {
  RawBooking b(bytes);
  const char key = b.vatKey();
  const std::string_view keyField =
      b.field(books::layout::kVatKey, books::layout::kVatKeyLength);
  // A blank key: the VAT was typed by hand and has no rate to agree with.
  if (key == ' ') return;
  // Without a known key there is no rate to compute with, so the amount is left unchecked.
  if (!books::isVatKey(keyField)) [[unlikely]] {
    add(record, FindingKind::kVatKey, vatKeySentence(keyField));
    return;
  }
  double expected = books::computeVat(gross, keyField, rates_);
  // If 16.67 is expected, a booked 16.68 passes and 16.69 is a finding.
  if (std::fabs(b.vatAmount() - expected) > kVatTolerance) [[unlikely]] {
    add(record, FindingKind::kVatAmount, vatAmountSentence(b, key, expected));
  }
}

void MonthCheck::followBalance(long record, double cash) {
  balance_ += cash;
  // Adding doubles can leave a tiny remainder below zero, so -0.004 counts as an empty till, while
  // -0.01 is negative.
  if (balance_ >= -kHalfCent) [[likely]]
    return;
  // Zero can stand for "none yet" because bookings start at record 2.
  if (firstNegative_ == 0) {
    firstNegative_ = record;
    firstNegativeBalance_ = balance_;
  }
  // Only a strictly lower balance replaces the lowest. Balances of -5, -12, 3 and -12 after
  // records 4 to 7 keep record 4 as the first and record 5 as the lowest.
  if (lowestRecord_ == 0 || balance_ < lowest_) {
    lowest_ = balance_;
    lowestRecord_ = record;
  }
}

void MonthCheck::checkTotals() {
  auto differ = [](double a, double b) {
    return std::fabs(a - b) >= kHalfCent;
  };
  if (continued_) {
    // The header keeps the whole month's totals, while the bookings begin
    // with the balance brought forward: only the balances can agree.
    double headerBalance = header_.totalReceipts - header_.totalExpenditures;
    double bookedBalance = totals_.balance();
    // Say the header has receipts of 900 and expenditures of 400, and the bookings are 300 brought
    // forward, 250 received and 50 paid. Both balances are 500, though the receipts, 900 against
    // 550, could not match.
    if (differ(headerBalance, bookedBalance)) {
      add(books::kHeaderRecord, FindingKind::kHeaderTotals,
          "Einnahmen weniger Ausgaben im Kopfsatz (" + amount(headerBalance) +
              ") weichen vom Saldo der Buchungen mit dem Übertrag (" +
              amount(bookedBalance) + ") ab.");
    }
    return;
  }
  // Receipts and expenditures are compared separately, so a month can get both findings, and
  // errors that cancel out in the balance still show.
  if (differ(header_.totalReceipts, totals_.receipts)) {
    add(books::kHeaderRecord, FindingKind::kHeaderTotals,
        "Die Einnahmen im Kopfsatz (" + amount(header_.totalReceipts) +
            ") weichen von der Summe der Einnahmen (" +
            amount(totals_.receipts) + ") ab.");
  }
  if (differ(header_.totalExpenditures, totals_.expenditures)) {
    add(books::kHeaderRecord, FindingKind::kHeaderTotals,
        "Die Ausgaben im Kopfsatz (" + amount(header_.totalExpenditures) +
            ") weichen von der Summe der Ausgaben (" +
            amount(totals_.expenditures) + ") ab.");
  }
}

std::vector<Finding> MonthCheck::finish() {
  // Behind a damaged header the bookings were read in part or not at all, so a difference in the
  // totals would say nothing new.
  if (!headerDamaged_) checkTotals();
  // One finding for the whole month, placed at the booking where the cash first fell below zero,
  // instead of one for each booking that follows.
  if (firstNegative_ != 0) {
    std::string text = "Der Kassastand steht nach dieser Buchung unter null (" +
                       amount(firstNegativeBalance_) + ")";
    // The lowest point is added only when a later booking went deeper than the first negative one.
    if (lowestRecord_ != firstNegative_) {
      text += "; am tiefsten steht er im " + monthName_ + " nach Satz " +
              std::to_string(lowestRecord_) + " bei " + amount(lowest_);
    }
    add(firstNegative_, FindingKind::kNegativeBalance, text + ".");
  }
  // The findings on totals and negative cash are added last but belong to earlier records, hence
  // the sort. It has to be stable so that several findings on one record stay in the order the
  // checks made them.
  std::stable_sort(
      findings_.begin(), findings_.end(),
      [](const Finding& a, const Finding& b) { return a.record < b.record; });
  // Hands the list over without copying and leaves the member unspecified, so this is the last
  // call on the object.
  return std::move(findings_);
}

}  // namespace reports
