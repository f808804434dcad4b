#include "books/month_check.h"

#include <algorithm>
#include <cmath>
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
constexpr long kLastNextRecord = kLastBookingRecord + 1;

// Without a year February may have its 29th.
int daysIn(int month) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  return kDays[month - 1];
}

struct TypedDate {
  std::optional<int> day;
  std::optional<int> month;
};

// The typed date as journal entry stores it: the day's digits ("15"),
// optionally a point and the month's digits ("15.03."). At most three
// digits each, so that a long run of digits cannot overflow.
TypedDate readDate(std::string_view date) {
  TypedDate typed;
  std::size_t i = date.find_first_not_of(' ');
  if (i == std::string_view::npos) return typed;
  auto digits = [&date, &i]() -> std::optional<int> {
    std::size_t start = i;
    int value = 0;
    while (i < date.size() && i - start < 3 && date[i] >= '0' &&
           date[i] <= '9') {
      value = value * 10 + (date[i++] - '0');
    }
    if (i == start) return std::nullopt;
    return value;
  };
  typed.day = digits();
  if (typed.day && i < date.size() && date[i] == '.') {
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

// The first control character's place (from 1) and code; blanks and the
// zero bytes of a field that was never set do not count at its end.
std::optional<std::pair<std::size_t, int>> controlByte(
    const std::string& field) {
  std::size_t end = field.find_last_not_of(std::string_view(" \0", 2));
  if (end == std::string::npos) return std::nullopt;
  for (std::size_t i = 0; i <= end; ++i) {
    auto b = static_cast<unsigned char>(field[i]);
    if (b < 32 || b == 127) return std::make_pair(i + 1, static_cast<int>(b));
  }
  return std::nullopt;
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
  if (booking.kind != "E" && booking.kind != "A") {
    add(record, FindingKind::kKind,
        "Die Art " + quoted(booking.kind) +
            " ist weder E (Einnahme) noch A (Ausgabe).");
  }
  checkDate(record, booking);
  checkVat(record, booking);
  checkCostCentre(record, booking);
  checkTexts(record, booking);
  followBalance(record, booking);
  (addsToHeaderReceipts(booking.kind) ? receipts_ : expenditures_) +=
      booking.amount;
}

void MonthCheck::checkDate(long record, const JournalRecord& booking) {
  TypedDate typed = readDate(booking.date);
  if (!typed.day || *typed.day < 1 || *typed.day > daysIn(month_)) {
    add(record, FindingKind::kDate,
        "Das Datum " + quoted(booking.date) + " nennt keinen Tag des Monats.");
    return;
  }
  if (typed.month && *typed.month != month_) {
    add(record, FindingKind::kDate,
        "Das Datum " + quoted(booking.date) + " liegt nicht im " + monthName_ +
            ".");
    return;
  }
  if (*typed.day < lastDay_) {
    add(record, FindingKind::kDateOrder,
        "Das Datum " + quoted(booking.date) +
            " liegt vor dem der Buchung in Satz " +
            std::to_string(lastDateRecord_) + " (" + quoted(lastDate_) + ").");
  }
  lastDay_ = *typed.day;
  lastDate_ = booking.date;
  lastDateRecord_ = record;
}

void MonthCheck::checkVat(long record, const JournalRecord& booking) {
  const std::string& key = booking.vatKey;
  // A blank key: the VAT was typed by hand and has no rate to agree with.
  if (key == " ") return;
  if (!isVatKey(key)) {
    add(record, FindingKind::kVatKey,
        "Den USt-Schlüssel " + quoted(key) +
            " gibt es nicht (0 bis 3, leer bei händischer Umsatzsteuer).");
    return;
  }
  double expected = computeVat(booking.amount, key);
  if (std::fabs(booking.vatAmount - expected) > kVatTolerance) {
    add(record, FindingKind::kVatAmount,
        "Die Umsatzsteuer " + amount(booking.vatAmount) +
            " weicht um mehr als einen Cent von " + amount(expected) +
            " ab, die der Schlüssel " + key + " für " + amount(booking.amount) +
            " ergibt.");
  }
}

void MonthCheck::checkCostCentre(long record, const JournalRecord& booking) {
  if (isReceipt(booking) || centreCount_ == 0) return;
  std::optional<int> centre = costCentreOf(booking);
  if (centre && *centre <= centreCount_) return;
  std::string key = base::trimBlanks(fieldText(booking.allocationKey));
  add(record, FindingKind::kCostCentre,
      "Die Ausgabe hat keine angelegte Kostenstelle (" +
          (key.empty() ? std::string("kein Schlüssel")
                       : "Schlüssel " + quoted(booking.allocationKey)) +
          ", angelegt sind 1 bis " + std::to_string(centreCount_) + ").");
}

void MonthCheck::checkTexts(long record, const JournalRecord& booking) {
  for (const TextField& f : kTextFields) {
    if (auto control = controlByte(booking.*f.field)) {
      add(record, FindingKind::kControlByte,
          std::string("Im Feld ") + f.name + " steht an Stelle " +
              std::to_string(control->first) + " ein Steuerzeichen (Code " +
              std::to_string(control->second) + ").");
    }
  }
}

void MonthCheck::followBalance(long record, const JournalRecord& booking) {
  balance_ += isReceipt(booking) ? booking.amount : -booking.amount;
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
    return std::fabs(a - b) >= kHalfCent;
  };
  if (continued_) {
    // The header keeps the whole month's totals, while the bookings begin
    // with the balance brought forward: only the balances can agree.
    double headerBalance = header_.totalReceipts - header_.totalExpenditures;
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
  std::stable_sort(
      findings_.begin(), findings_.end(),
      [](const Finding& a, const Finding& b) { return a.record < b.record; });
  return std::move(findings_);
}

}  // namespace books
