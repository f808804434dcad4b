/*
 * Turns a month's bookings into two UTF-8 texts: a semicolon-separated table and a plain-text
 * double-entry ledger journal. Both number the records upwards from the month's first record and
 * share the helpers that convert text fields, choose the cost centre and write amounts. Amounts
 * are handled as decimal digits, not rounded to cents, so net and VAT add up to the gross exactly.
 * The ledger export also returns a warning for each booking whose date gives no usable day.
 */
#include "output/month_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "console/cp437.h"
#include "console/number_text.h"

namespace output {
namespace {

// The twelve names must stay in the order of the fields array in exportCsv.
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

// A decimal number as digits × 10^exponent; no leading zeros in `digits`,
// which is empty for zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// Splits the shortest text that reads back as the value: 12.34 gives "1.234e+01", so digits "1234"
// and exponent 1 - 4 + 1 = -2. Zero, infinity and NaN all become the empty zero form.
Decimal toDecimal(double value) {
  Decimal d;
  if (value == 0 || !std::isfinite(value)) return d;
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                           std::chars_format::scientific)
                 .ptr;
  std::string_view text(buffer, end - buffer);
  std::size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') d.digits += c;
  }
  // The copy gives atoi a terminated string; atoi also accepts the plus sign in "+01".
  int power = std::atoi(std::string(text.substr(e + 1)).c_str());
  d.negative = value < 0;
  d.exponent = power - static_cast<int>(d.digits.size()) + 1;
  return d;
}

// a + b, b ≤ a when `subtract`; both of the same length.
std::string addDigits(const std::string& a, const std::string& b,
                      bool subtract) {
  std::string out(a.size(), '0');
  int carry = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    // carry is 1 after a sum above nine and -1 after a borrow. Because b ≤ a when subtracting, no
    // borrow is left after the first digit.
    int x = (a[i] - '0') + (subtract ? -(b[i] - '0') : b[i] - '0') + carry;
    carry = 0;
    if (x < 0) x += 10, carry = -1;
    if (x > 9) x -= 10, carry = 1;
    out[i] = static_cast<char>('0' + x);
  }
  if (carry > 0) out.insert(out.begin(), '1');
  return out;
}

// Computes a - b by flipping b's sign and adding. Both are padded to a common exponent and width:
// for 120 - 20.5, "12" with exponent 1 becomes "1200" and "205" with exponent -1 becomes "0205";
// the result "0995" is stripped to "995", which reads 99.5.
Decimal difference(Decimal a, Decimal b) {
  b.negative = !b.negative;
  if (b.digits.empty()) return a;
  if (a.digits.empty()) return b;
  int exponent = std::min(a.exponent, b.exponent);
  a.digits.append(static_cast<std::size_t>(a.exponent - exponent), '0');
  b.digits.append(static_cast<std::size_t>(b.exponent - exponent), '0');
  std::size_t width = std::max(a.digits.size(), b.digits.size());
  a.digits.insert(0, width - a.digits.size(), '0');
  b.digits.insert(0, width - b.digits.size(), '0');
  Decimal sum;
  sum.exponent = exponent;
  if (a.negative == b.negative) {
    sum.negative = a.negative;
    sum.digits = addDigits(a.digits, b.digits, false);
  } else if (a.digits < b.digits) {  // equal lengths: compares magnitudes
    sum.negative = b.negative;
    sum.digits = addDigits(b.digits, a.digits, true);
  } else {
    sum.negative = a.negative;
    sum.digits = addDigits(a.digits, b.digits, true);
  }
  // Equal amounts leave only zeros, for which the search returns npos; the min then erases the
  // whole string, giving the zero form.
  sum.digits.erase(
      0, std::min(sum.digits.find_first_not_of('0'), sum.digits.size()));
  // Dropping trailing zeros makes the text match exactAmount's: 0.5 + 0.5 yields "10" with
  // exponent -1 and ends as "1", not "1.0".
  while (!sum.digits.empty() && sum.digits.back() == '0') {
    sum.digits.pop_back();
    ++sum.exponent;
  }
  return sum;
}

// Places the point by exponent: "12" with 1 gives 120, "5" with -2 gives 0.05, and "1234" with -2
// gives 12.34. Zero is written without a sign whatever the flag says.
std::string plainText(const Decimal& d) {
  if (d.digits.empty()) return "0";
  std::string out = d.negative ? "-" : "";
  int n = static_cast<int>(d.digits.size());
  if (d.exponent >= 0) {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.exponent), '0');
  } else if (-d.exponent >= n) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent - n), '0');
    out += d.digits;
  } else {
    out += d.digits.substr(0, n + d.exponent);
    out += '.';
    out += d.digits.substr(n + d.exponent);
  }
  return out;
}

// For the table only; the ledger journal keeps the decimal point.
std::string withComma(std::string amount) {
  std::replace(amount.begin(), amount.end(), '.', ',');
  return amount;
}

std::string trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// A number beyond the table gives an empty name, not an error. There is no lower check: callers
// pass numbers from costCentreOf, which start at 1.
std::string shortNameOf(const costcentres::CostCentreTable& centres,
                        int centre) {
  if (centre > centres.centreCount || centre > costcentres::kMaxCentres) {
    return {};
  }
  return trimmed(fieldText(centres.centre(centre).shortName));
}

// --- ledger ---------------------------------------------------------------

int daysInMonth(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  // Century years are leap years only when divisible by 400: 2000 is, 1900 is not.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // month must be 1 to 12, since it indexes the table unchecked.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The day of the typed date ("15", "15.03."): its leading digits.
std::optional<int> typedDay(const std::string& date, int days) {
  std::size_t i = date.find_first_not_of(' ');
  if (i == std::string::npos) return std::nullopt;
  int day = 0;
  std::size_t start = i;
  // Up to three digits are taken, so that "150" is refused as 150 and not read as day 15.
  while (i < date.size() && i - start < 3 && date[i] >= '0' && date[i] <= '9') {
    day = day * 10 + (date[i++] - '0');
  }
  if (i == start || day < 1 || day > days) return std::nullopt;
  return day;
}

// Holds for 0 to 99 only; a larger number would give a first character that is no digit.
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
  std::string out;
  for (char c : text) {
    if (c == ':') c = '.';
    if (c == ';') c = ',';
    // Skips leading blanks and shortens runs to one, because two blanks would end the account
    // name.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Gives, for example, "Ausgaben:07 Name", or just the number when the centre has no name.
std::string expenseAccount(const journal::JournalRecord& booking,
                           const costcentres::CostCentreTable& centres) {
  std::optional<int> centre = costCentreOf(booking);
  if (!centre) return std::string(kNoCentreAccount);
  std::string account = std::string(kExpenseAccount) + ":" + twoDigits(*centre);
  std::string name = accountPart(shortNameOf(centres, *centre));
  if (!name.empty()) account += " " + name;
  return account;
}

// Receipts go to output VAT, other bookings to input VAT. Key "1" on a receipt gives
// "Umsatzsteuer:10%"; another key is used as text, and a blank one becomes "händisch".
std::string vatAccount(const journal::JournalRecord& booking) {
  std::string account(isReceipt(booking) ? kOutputVatAccount
                                         : kInputVatAccount);
  const std::string& key = booking.vatKey;
  static constexpr std::string_view kRates[] = {"0%", "10%", "20%", "32%"};
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '3') {
    return account + ":" + std::string(kRates[key[0] - '0']);
  }
  std::string part = accountPart(trimmed(fieldText(key)));
  return account + ":" + (part.empty() ? std::string(kHandVatKey) : part);
}

// The description must not open a comment (";") and, after the status,
// must not read as a code.
std::string description(const journal::JournalRecord& booking, bool hasCode) {
  std::string text = trimmed(fieldText(booking.text));
  std::replace(text.begin(), text.end(), ';', ',');
  // A text starting with "(" would be taken for the code when no receipt number precedes it.
  if (!hasCode && !text.empty() && text[0] == '(') text[0] = '[';
  return text;
}

// The result is put in parentheses, so its own are turned into square brackets.
std::string code(const journal::JournalRecord& booking) {
  std::string text = trimmed(fieldText(booking.receiptNo));
  std::replace(text.begin(), text.end(), '(', '[');
  std::replace(text.begin(), text.end(), ')', ']');
  return text;
}

// Characters, not UTF-8 bytes, so amounts line up after "Übertrag".
std::size_t width(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void posting(std::string& out, const std::string& account,
             const std::string& amount) {
  out += "    ";
  out += account;
  std::size_t used = 4 + width(account) + amount.size();
  // "Kasse" with "120" uses 4 + 5 + 3 = 12 columns and gets 44 blanks. A long account pushes the
  // amount past the column, since at least two blanks must separate them.
  out.append(used + 2 > kAmountEndColumn ? 2 : kAmountEndColumn - used, ' ');
  out += amount;
  out += '\n';
}

// Works on the text, so no digit changes; zero stays without a sign.
std::string negated(const std::string& amount) {
  if (amount == "0") return amount;
  return amount[0] == '-' ? amount.substr(1) : "-" + amount;
}

// The postings of a transaction add up to zero: a receipt of 120 with 20 VAT gives 120, -100 and
// -20. An expense has the signs reversed, with cash last.
void transaction(std::string& out, const journal::JournalRecord& booking,
                 long record, const std::string& date,
                 const costcentres::CostCentreTable& centres) {
  std::string receipt = code(booking);
  out += date + " *";
  if (!receipt.empty()) out += " (" + receipt + ")";
  std::string text = description(booking, !receipt.empty());
  if (!text.empty()) out += " " + text;
  out += "\n    ";
  out += kRecordNote;
  out += std::to_string(record) + "\n";

  std::string gross = exactAmount(booking.amount);
  // A carry-over is no revenue or expense, so it goes against its own account without a VAT split.
  if (isCarryOverBooking(record, booking)) {
    posting(out, std::string(kCashAccount), gross);
    posting(out, std::string(kCarryOverAccount), negated(gross));
    return;
  }
  std::string net = exactNet(booking.amount, booking.vatAmount);
  std::string vat = exactAmount(booking.vatAmount);
  if (isReceipt(booking)) {
    posting(out, std::string(kCashAccount), gross);
    posting(out, std::string(kRevenueAccount), negated(net));
    if (vat != "0") posting(out, vatAccount(booking), negated(vat));
  } else {
    posting(out, expenseAccount(booking, centres), net);
    if (vat != "0") posting(out, vatAccount(booking), vat);
    posting(out, std::string(kCashAccount), negated(gross));
  }
}

}  // namespace

// Receipts have no cost centre. Values outside 1 to 99 or with a fraction, such as 2.5, count as
// none, which keeps the result within twoDigits' range.
std::optional<int> costCentreOf(const journal::JournalRecord& booking) {
  if (isReceipt(booking)) return std::nullopt;
  // The number value, as the printed distribution reads the key; the "*"
  // mark and a blank key read as 0.
  double number = console::numberValue(booking.allocationKey);
  if (number < 1 || number > 99 || number != std::floor(number)) {
    return std::nullopt;
  }
  return static_cast<int>(number);
}

std::string fieldText(const std::string& cp437) {
  // The explicit length 2 makes the null byte part of the set, so both blank and null padding are
  // cut at the end. Leading blanks stay.
  std::size_t end = cp437.find_last_not_of(std::string_view(" \0", 2));
  std::string out;
  if (end == std::string::npos) return out;
  for (std::size_t i = 0; i <= end; ++i) {
    out += console::codePointToUtf8(
        console::cp437ToUnicode(static_cast<std::uint8_t>(cp437[i])));
  }
  return out;
}

// Writes the shortest decimal that reads back as the same double, without an exponent. Infinity
// and NaN become "0".
std::string exactAmount(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  char buffer[400];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                           std::chars_format::fixed)
                 .ptr;
  return std::string(buffer, end);
}

// Subtracts in decimal: 0.3 - 0.1 gives "0.2", where double arithmetic would give
// 0.19999999999999998.
std::string exactNet(double gross, double vat) {
  return plainText(difference(toDecimal(gross), toDecimal(vat)));
}

// Quotes only where needed and doubles inner quotes: a;b "c" becomes "a;b ""c""".
std::string csvField(const std::string& text) {
  if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string exportCsv(const MonthBookings& month,
                      const costcentres::CostCentreTable& centres) {
  std::string out(kCsvHeader);
  out += "\r\n";
  long record = month.firstRecord;
  for (const journal::JournalRecord& b : month.bookings) {
    std::optional<int> centre = costCentreOf(b);
    std::string fields[] = {
        std::to_string(record++),
        fieldText(b.date),
        fieldText(b.receiptNo),
        fieldText(b.text),
        fieldText(b.kind),
        withComma(exactAmount(b.amount)),
        fieldText(b.vatKey),
        withComma(exactAmount(b.vatAmount)),
        withComma(exactNet(b.amount, b.vatAmount)),
        fieldText(b.assignment),
        centre ? std::to_string(*centre) : std::string(),
        centre ? shortNameOf(centres, *centre) : std::string(),
    };
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      if (i > 0) out += ';';
      out += csvField(fields[i]);
    }
    out += "\r\n";
  }
  return out;
}

LedgerExport exportLedger(const MonthBookings& month,
                          const costcentres::CostCentreTable& centres) {
  LedgerExport result;
  int days = daysInMonth(month.month, month.year);
  long record = month.firstRecord;
  for (const journal::JournalRecord& b : month.bookings) {
    std::optional<int> day = typedDay(b.date, days);
    // Without a usable day the booking falls on the month's last day, April 30 for instance, and
    // is kept with a warning.
    std::string date = isoDate(month.year, month.month, day.value_or(days));
    if (!day) {
      result.warnings.push_back("record " + std::to_string(record) +
                                ": the date \"" + fieldText(b.date) +
                                "\" names no day of the month; booked on " +
                                date);
    }
    if (!result.journal.empty()) result.journal += '\n';
    // The number moves on only here, after the warning above has used it.
    transaction(result.journal, b, record++, date, centres);
  }
  return result;
}

}  // namespace output
