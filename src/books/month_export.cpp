/*
 * Turns a month's bookings into two UTF-8 texts: a semicolon table with one row per booking, and a
 * plain-text accounting journal with one transaction per booking. Text fields are decoded from
 * code page 437 on the way, and amounts are subtracted in their decimal form, so gross, net and
 * VAT agree to the last digit. LedgerExporter writes the journal booking by booking and keeps the
 * dates and account names it has built for reuse. Record numbers are counted by the caller and
 * must be the true ones, because the test for a carry-over booking depends on them.
 */
#include "books/month_export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/blanks.h"
#include "base/cp437.h"
#include "base/number_text.h"
#include "books/exact_decimal.h"

namespace books {
namespace {

// The columns stand in the order of the fields array in appendCsvRow, so both have to change
// together.
constexpr std::string_view kCsvHeader =
    "Satz;Datum;Beleg;Text;Art;Betrag;USt-Schlüssel;USt-Betrag;Netto;"
    "Zuordnung;Kostenstelle;Kurzname";

// Account names of the ledger export (UTF-8, like the whole export).
constexpr std::string_view kCashAccount = "Kasse";
constexpr std::string_view kRevenueAccount = "Einnahmen";
constexpr std::string_view kExpenseAccount = "Ausgaben";
constexpr std::string_view kNoCentreAccount = "Ausgaben:ohne Kostenstelle";
constexpr std::string_view kOutputVatAccount = "Umsatzsteuer";
constexpr std::string_view kInputVatAccount = "Vorsteuer";
constexpr std::string_view kCarryOverAccount = "Übertrag";
constexpr std::string_view kHandVatKey = "händisch";
constexpr std::string_view kRecordNote = "; Satz ";

// The column where posting amounts end, so the journal reads as a table.
constexpr std::size_t kAmountEndColumn = 56;

std::string withComma(std::string amount) {
  std::replace(amount.begin(), amount.end(), '.', ',');
  return amount;
}

// A centre beyond the number set up has no name. The second limit keeps the access within the
// table even if centreCount is larger than the table.
std::string shortNameOf(const books::CostCentreTable& centres, int centre) {
  if (centre > centres.centreCount || centre > books::kMaxCentres) {
    return {};
  }
  return base::trimBlanks(fieldText(centres.centre(centre).shortName));
}

// --- ledger ---------------------------------------------------------------

int daysInMonth(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The day of the typed date ("15", "15.03."): its leading digits.
std::optional<int> typedDay(std::string_view date, int days) {
  // "15.03." gives 15, as the point ends the digits and the month is not looked at; "31" in April,
  // "0" and a blank field give nothing. Stopping after three digits keeps the number from
  // overflowing.
  std::size_t i = date.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  int day = 0;
  std::size_t start = i;
  while (i < date.size() && i - start < 3 && date[i] >= '0' && date[i] <= '9') {
    day = day * 10 + (date[i++] - '0');
  }
  if (i == start || day < 1 || day > days) return std::nullopt;
  return day;
}

std::string twoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10)) +
         static_cast<char>('0' + n % 10);
}

std::string isoDate(int year, int month, int day) {
  char buffer[16];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, year).ptr;
  return std::string(buffer, end) + "-" + twoDigits(month) + "-" +
         twoDigits(day);
}

// A piece of an account name: the characters that end or split an account
// (":" for a sub-account, ";" for a comment, two blanks for the amount)
// cannot appear.
std::string accountPart(std::string_view text) {
  // "Büro:  EDV; neu" becomes "Büro. EDV, neu". Blanks at the start are dropped because nothing
  // has been written yet.
  std::string out;
  for (char c : text) {
    if (c == ':') c = '.';
    if (c == ';') c = ',';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Characters, not UTF-8 bytes, so amounts line up after "Übertrag".
std::size_t width(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void posting(std::string& out, std::string_view account,
             std::string_view amount, bool negate = false) {
  // The sign is turned round on the text, so the digits stay those of the other postings: "5"
  // becomes "-5", "-5" becomes "5", and "0" stays "0".
  if (negate && amount == "0") negate = false;
  if (negate && amount[0] == '-') {
    amount.remove_prefix(1);
    negate = false;
  }
  out += "    ";
  out += account;
  std::size_t used = 4 + width(account) + amount.size() + (negate ? 1 : 0);
  // "Kasse" with "120" uses 4 + 5 + 3 = 12 columns, so 44 blanks bring the end of the amount to
  // column 56. A long account name pushes the amount further right, but two blanks always remain,
  // since after a single one the amount would be read as part of the name.
  out.append(used + 2 > kAmountEndColumn ? 2 : kAmountEndColumn - used, ' ');
  if (negate) out += '-';
  out += amount;
  out += '\n';
}

}  // namespace

LedgerExporter::LedgerExporter(int month, int year,
                               const books::CostCentreTable& centres)
    : month_(month), year_(year), centres_(centres) {
  days_ = daysInMonth(month, year);
  static constexpr std::string_view kRates[] = {"0%", "10%", "20%", "32%"};
  // Keys "0" to "3" get their rate as account name in advance, vat_[1] for receipts and vat_[0]
  // for expenses; vatAccount fills the slots of other keys when they first occur.
  for (int k = 0; k < 4; ++k) {
    vat_[1]['0' + k] =
        std::string(kOutputVatAccount) + ":" + std::string(kRates[k]);
    vat_[0]['0' + k] =
        std::string(kInputVatAccount) + ":" + std::string(kRates[k]);
  }
  for (int b = 0; b < 256; ++b) {
    // These are the bytes appendTrimmed looks up instead of copying. Both ranges must stay the
    // same, or characters would vanish from the journal.
    if (b < 32 || b >= 128) {
      glyphs_[b] = base::codePointToUtf8(
          base::cp437ToUnicode(static_cast<std::uint8_t>(b)));
    }
  }
}

// The text for a day is made on first use. A date without a usable day falls back to the last day
// of the month and sets read to false; dateWarning comes through here too, so the date it names is
// the one append writes.
const std::string& LedgerExporter::date(std::string_view typed, bool& read) {
  std::optional<int> day = typedDay(typed, days_);
  read = day.has_value();
  std::string& text = dates_[day.value_or(days_)];
  if (text.empty()) text = isoDate(year_, month_, day.value_or(days_));
  return text;
}

std::optional<std::string> LedgerExporter::dateWarning(std::string_view typed,
                                                       long record) {
  bool read = false;
  const std::string& day = date(typed, read);
  if (read) return std::nullopt;
  return "record " + std::to_string(record) + ": the date \"" +
         fieldText(std::string(typed)) +
         "\" names no day of the month; booked on " + day;
}

// Appends the text field as UTF-8 without blanks at either end, each
// character passed through `fix` first.
template <typename Fix>
void LedgerExporter::appendTrimmed(std::string& out, const std::string& cp437,
                                   Fix fix) {
  std::size_t first = cp437.find_first_not_of(' ');
  std::size_t last = cp437.find_last_not_of(std::string_view(" \0", 2));
  if (first == std::string::npos || last == std::string::npos) return;
  for (std::size_t i = first; i <= last; ++i) {
    auto b = static_cast<std::uint8_t>(cp437[i]);
    if (b >= 32 && b < 128) {
      out += fix(static_cast<char>(b), i == first);
    } else {
      out += glyphs_[b];
    }
  }
}

void LedgerExporter::append(std::string& out,
                            const books::JournalRecord& booking, long record) {
  bool read = false;
  const std::string& day = date(booking.date, read);
  if (!first_) out += '\n';
  first_ = false;
  out += day;
  out += " *";
  std::size_t codeAt = out.size();
  out += " (";
  // The code ends at ")"; the description must not open a comment (";")
  // and, without a code, must not read as one.
  appendTrimmed(out, booking.receiptNo, [](char c, bool) {
    return c == '(' ? '[' : c == ')' ? ']' : c;
  });
  // If only " (" was added, there is no code, and cutting back to codeAt + 1 removes the bracket
  // but keeps the blank. The line then reads "1999-03-05 * Miete" instead of "1999-03-05 * (12)
  // Miete".
  bool hasCode = out.size() > codeAt + 2;
  if (hasCode) {
    out += ") ";
  } else {
    out.resize(codeAt + 1);
  }
  std::size_t textAt = out.size();
  appendTrimmed(out, booking.text, [hasCode](char c, bool first) {
    return c == ';' ? ',' : (c == '(' && first && !hasCode) ? '[' : c;
  });
  if (out.size() == textAt) out.pop_back();
  out += "\n    ";
  out += kRecordNote;
  char number[24];
  out.append(number, std::to_chars(number, number + sizeof number, record).ptr);
  out += '\n';
  postings(out, booking, record);
}

// The postings of a booking add up to zero. A receipt of 120 with 20 VAT gives 120, -100 and -20,
// an expense of the same size 100, 20 and -120. A VAT of "0" gets no posting, as the net then
// equals the gross. A carry-over moves its whole amount without looking at VAT.
void LedgerExporter::postings(std::string& out,
                              const books::JournalRecord& booking,
                              long record) {
  ExactAmount grossAmount(booking.amount);
  std::string gross = grossAmount.text();
  if (isCarryOverBooking(record, booking)) {
    posting(out, kCashAccount, gross);
    posting(out, kCarryOverAccount, gross, true);
    return;
  }
  ExactAmount vatAmount(booking.vatAmount);
  std::string net = grossAmount.minus(vatAmount);
  std::string vat = vatAmount.text();
  if (isReceipt(booking)) {
    posting(out, kCashAccount, gross);
    posting(out, kRevenueAccount, net, true);
    if (vat != "0") posting(out, vatAccount(booking), vat, true);
  } else {
    posting(out, expenseAccount(booking), net);
    if (vat != "0") posting(out, vatAccount(booking), vat);
    posting(out, kCashAccount, gross, true);
  }
}

// The name is built on first use and kept under the centre's number, with slot 0 for expenses
// without a centre. The number is part of the name, so centres with the same short name remain
// separate accounts.
const std::string& LedgerExporter::expenseAccount(
    const books::JournalRecord& booking) {
  std::optional<int> centre = costCentreOf(booking);
  std::string& account = expense_[centre.value_or(0)];
  if (!account.empty()) return account;
  if (!centre) return account = kNoCentreAccount;
  account = std::string(kExpenseAccount) + ":" + twoDigits(*centre);
  std::string name = accountPart(shortNameOf(centres_, *centre));
  if (!name.empty()) account += " " + name;
  return account;
}

// A one-character key has its own slot on each side. Longer and empty keys share otherVat_, which
// the next such call overwrites, so the result must be used before then. A blank key ends up as
// "händisch".
const std::string& LedgerExporter::vatAccount(
    const books::JournalRecord& booking) {
  const std::string& key = booking.vatKey;
  bool receipt = isReceipt(booking);
  std::string* account = &otherVat_;
  if (key.size() == 1) {
    account = &vat_[receipt][static_cast<std::uint8_t>(key[0])];
    if (!account->empty()) return *account;
  }
  std::string part = accountPart(base::trimBlanks(fieldText(key)));
  *account = std::string(receipt ? kOutputVatAccount : kInputVatAccount) + ":" +
             (part.empty() ? std::string(kHandVatKey) : part);
  return *account;
}

// Only the end is trimmed: blanks at the start stay, and a zero byte between other characters is
// decoded like any other byte.
std::string fieldText(const std::string& cp437) {
  std::size_t end = cp437.find_last_not_of(std::string_view(" \0", 2));
  std::string out;
  if (end == std::string::npos) return out;
  out.reserve(end + 1);
  for (std::size_t i = 0; i <= end; ++i) {
    auto b = static_cast<std::uint8_t>(cp437[i]);
    if (b >= 32 && b < 128) {
      out += static_cast<char>(b);
    } else {
      out += base::codePointToUtf8(base::cp437ToUnicode(b));
    }
  }
  return out;
}

namespace {

// A quote inside the text is doubled, so that it does not end the field: Rohr 5" becomes "Rohr
// 5""".
void appendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(";\"\r\n") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string csvField(const std::string& text) {
  std::string out;
  appendCsvField(out, text);
  return out;
}

void appendCsvHeader(std::string& out) {
  out += kCsvHeader;
  out += "\r\n";
}

void appendCsvRow(std::string& out, const books::JournalRecord& b, long record,
                  const books::CostCentreTable& centres) {
  // Without a centre the last two fields are empty but still written, so that each row has as many
  // columns as the header.
  std::optional<int> centre = costCentreOf(b);
  ExactAmount gross(b.amount), vat(b.vatAmount);
  std::string fields[] = {
      std::to_string(record),
      fieldText(b.date),
      fieldText(b.receiptNo),
      fieldText(b.text),
      fieldText(b.kind),
      withComma(gross.text()),
      fieldText(b.vatKey),
      withComma(vat.text()),
      withComma(gross.minus(vat)),
      fieldText(b.assignment),
      centre ? std::to_string(*centre) : std::string(),
      centre ? shortNameOf(centres, *centre) : std::string(),
  };
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    if (i > 0) out += ';';
    appendCsvField(out, fields[i]);
  }
  out += "\r\n";
}

std::string exportCsv(const MonthBookings& month,
                      const books::CostCentreTable& centres) {
  std::string out;
  // About the size of a row, so the text grows in few steps.
  out.reserve(kCsvHeader.size() + 2 + month.bookings.size() * 100);
  appendCsvHeader(out);
  long record = month.firstRecord;
  for (const books::JournalRecord& b : month.bookings) {
    appendCsvRow(out, b, record++, centres);
  }
  return out;
}

LedgerExport exportLedger(const MonthBookings& month,
                          const books::CostCentreTable& centres) {
  LedgerExport result;
  LedgerExporter exporter(month.month, month.year, centres);
  long record = month.firstRecord;
  for (const books::JournalRecord& b : month.bookings) {
    // A warning does not hold its booking back; the second loop writes it all the same.
    if (auto warning = exporter.dateWarning(b.date, record++)) {
      result.warnings.push_back(std::move(*warning));
    }
  }
  // About the size of a transaction, so the text grows in few steps.
  result.journal.reserve(month.bookings.size() * 240);
  // Counting starts again at the first record, so that a warning and the record note in the
  // journal give a booking the same number.
  record = month.firstRecord;
  for (const books::JournalRecord& b : month.bookings) {
    exporter.append(result.journal, b, record++);
  }
  return result;
}

}  // namespace books
