#include "books/month_export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/blanks.h"
#include "base/cp437.h"
#include "base/number_text.h"

namespace books {
namespace {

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

// The digits of the double's printed form, as exactAmount writes it: from
// 2^53 on that is the whole number the double is, not its shortest digits,
// so a net amount always balances the amounts printed beside it.
Decimal toDecimal(double value) {
  Decimal d;
  if (value == 0 || !std::isfinite(value)) return d;
  char buffer[400];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                           std::chars_format::fixed)
                 .ptr;
  std::string_view text(buffer, end - buffer);
  std::size_t point = text.find('.');
  for (char c : text) {
    if (c != '.') d.digits += c;
  }
  d.exponent = point == std::string_view::npos
                   ? 0
                   : -static_cast<int>(text.size() - point - 1);
  d.digits.erase(0, std::min(d.digits.find_first_not_of('0'), d.digits.size()));
  while (!d.digits.empty() && d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exponent;
  }
  d.negative = value < 0;
  return d;
}

// a + b, b ≤ a when `subtract`; both of the same length.
std::string addDigits(const std::string& a, const std::string& b,
                      bool subtract) {
  std::string out(a.size(), '0');
  int carry = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    int x = (a[i] - '0') + (subtract ? -(b[i] - '0') : b[i] - '0') + carry;
    carry = 0;
    if (x < 0) x += 10, carry = -1;
    if (x > 9) x -= 10, carry = 1;
    out[i] = static_cast<char>('0' + x);
  }
  if (carry > 0) out.insert(out.begin(), '1');
  return out;
}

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
  sum.digits.erase(
      0, std::min(sum.digits.find_first_not_of('0'), sum.digits.size()));
  while (!sum.digits.empty() && sum.digits.back() == '0') {
    sum.digits.pop_back();
    ++sum.exponent;
  }
  return sum;
}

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

// The common case of exactNet without digit strings: both amounts as
// whole numbers of units of 10^-decimals, small enough that aligning and
// subtracting them cannot overflow.
constexpr long long kScaledLimit = 100'000'000'000'000'000;  // 10^17
constexpr int kScaledDecimals = 9;

struct ScaledAmount {
  bool exact = false;
  long long units = 0;
  int decimals = 0;
};

// Amounts are typed with few decimals: most are the double nearest
// n / 10^k for a small k. Where the doubles around the value lie less
// than 10^-(k+1) apart (a magnitude of n below 2^48 sees to it), no other
// decimal of as many significant digits or fewer reads back as the value,
// so n and k, trailing zeros taken off, are its shortest digits, found
// without printing the double.
constexpr double kPowersOfTen[kScaledDecimals + 1] = {1,   1e1, 1e2, 1e3, 1e4,
                                                      1e5, 1e6, 1e7, 1e8, 1e9};
constexpr double kQuickLimit = 281474976710656.0;  // 2^48

bool quickScaled(double value, ScaledAmount& s) {
  double magnitude = std::fabs(value);
  for (int k = 0; k <= kScaledDecimals; ++k) {
    double product = magnitude * kPowersOfTen[k];
    if (!(product < kQuickLimit)) return false;
    double n = std::round(product);
    // Both exact, so the quotient is the double nearest n / 10^k.
    if (n / kPowersOfTen[k] != magnitude) continue;
    auto units = static_cast<long long>(n);
    int decimals = k;
    while (decimals > 0 && units % 10 == 0) {
      units /= 10;
      --decimals;
    }
    s = {true, value < 0 ? -units : units, decimals};
    return true;
  }
  return false;
}

ScaledAmount scaled(double value) {
  ScaledAmount s;
  if (value == 0) return {true, 0, 0};
  if (!std::isfinite(value)) return s;
  if (quickScaled(value, s)) return s;
  char buffer[400];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                            std::chars_format::fixed)
                  .ptr;
  long long units = 0;
  int decimals = -1;
  for (char* c = buffer; c < end; ++c) {
    if (*c == '.') {
      decimals = 0;
      continue;
    }
    if (decimals >= 0 && ++decimals > kScaledDecimals) return s;
    if (units >= kScaledLimit / 10) return s;
    units = units * 10 + (*c - '0');
  }
  s.exact = true;
  s.units = value < 0 ? -units : units;
  s.decimals = std::max(decimals, 0);
  return s;
}

// Both stay below 10^17 in magnitude, so their difference cannot overflow.
bool align(ScaledAmount& amount, int decimals) {
  for (; amount.decimals < decimals; ++amount.decimals) {
    if (std::llabs(amount.units) >= kScaledLimit / 10) return false;
    amount.units *= 10;
  }
  return true;
}

// Writes units × 10^-decimals into `out` (room for 32 characters) and
// returns its end.
char* writeScaled(char* out, long long units, int decimals) {
  while (decimals > 0 && units % 10 == 0) {
    units /= 10;
    --decimals;
  }
  char digits[24];
  char* end =
      std::to_chars(digits, digits + sizeof digits, std::llabs(units)).ptr;
  auto length = static_cast<int>(end - digits);
  if (units < 0) *out++ = '-';
  if (decimals == 0) return std::copy(digits, end, out);
  if (length <= decimals) {
    *out++ = '0';
    *out++ = '.';
    out = std::fill_n(out, decimals - length, '0');
    return std::copy(digits, end, out);
  }
  out = std::copy(digits, end - decimals, out);
  *out++ = '.';
  return std::copy(end - decimals, end, out);
}

std::string scaledText(long long units, int decimals) {
  char text[32];
  return std::string(text, writeScaled(text, units, decimals));
}

// exactNet of amounts already scaled.
std::string netOf(double gross, ScaledAmount a, double vat, ScaledAmount b) {
  if (a.exact && b.exact) {
    int decimals = std::max(a.decimals, b.decimals);
    if (align(a, decimals) && align(b, decimals)) {
      return scaledText(a.units - b.units, decimals);
    }
  }
  return plainText(difference(toDecimal(gross), toDecimal(vat)));
}

// exactAmount of an amount already scaled.
std::string amountOf(double value, const ScaledAmount& s) {
  return s.exact ? scaledText(s.units, s.decimals) : exactAmount(value);
}

std::string withComma(std::string amount) {
  std::replace(amount.begin(), amount.end(), '.', ',');
  return amount;
}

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
  if (negate && amount == "0") negate = false;
  if (negate && amount[0] == '-') {
    amount.remove_prefix(1);
    negate = false;
  }
  out += "    ";
  out += account;
  std::size_t used = 4 + width(account) + amount.size() + (negate ? 1 : 0);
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
  for (int k = 0; k < 4; ++k) {
    vat_[1]['0' + k] =
        std::string(kOutputVatAccount) + ":" + std::string(kRates[k]);
    vat_[0]['0' + k] =
        std::string(kInputVatAccount) + ":" + std::string(kRates[k]);
  }
  for (int b = 0; b < 256; ++b) {
    if (b < 32 || b >= 128) {
      glyphs_[b] = base::codePointToUtf8(
          base::cp437ToUnicode(static_cast<std::uint8_t>(b)));
    }
  }
}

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

void LedgerExporter::postings(std::string& out,
                              const books::JournalRecord& booking,
                              long record) {
  ScaledAmount grossUnits = scaled(booking.amount);
  std::string gross = amountOf(booking.amount, grossUnits);
  if (isCarryOverBooking(record, booking)) {
    posting(out, kCashAccount, gross);
    posting(out, kCarryOverAccount, gross, true);
    return;
  }
  ScaledAmount vatUnits = scaled(booking.vatAmount);
  std::string net =
      netOf(booking.amount, grossUnits, booking.vatAmount, vatUnits);
  std::string vat = amountOf(booking.vatAmount, vatUnits);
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

std::optional<int> costCentreOf(const books::JournalRecord& booking) {
  if (isReceipt(booking)) return std::nullopt;
  // The number value, as the printed distribution reads the key; the "*"
  // mark and a blank key read as 0.
  double number = base::numberValue(booking.allocationKey);
  if (number < 1 || number > 99 || number != std::floor(number)) {
    return std::nullopt;
  }
  return static_cast<int>(number);
}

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

std::string exactAmount(double value) {
  ScaledAmount s;
  if (value == 0 || !std::isfinite(value)) return "0";
  if (quickScaled(value, s)) return scaledText(s.units, s.decimals);
  char buffer[400];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                           std::chars_format::fixed)
                 .ptr;
  return std::string(buffer, end);
}

std::string exactNet(double gross, double vat) {
  return netOf(gross, scaled(gross), vat, scaled(vat));
}

namespace {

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
  std::optional<int> centre = costCentreOf(b);
  ScaledAmount gross = scaled(b.amount), vat = scaled(b.vatAmount);
  std::string fields[] = {
      std::to_string(record),
      fieldText(b.date),
      fieldText(b.receiptNo),
      fieldText(b.text),
      fieldText(b.kind),
      withComma(amountOf(b.amount, gross)),
      fieldText(b.vatKey),
      withComma(amountOf(b.vatAmount, vat)),
      withComma(netOf(b.amount, gross, b.vatAmount, vat)),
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
    if (auto warning = exporter.dateWarning(b.date, record++)) {
      result.warnings.push_back(std::move(*warning));
    }
  }
  // About the size of a transaction, so the text grows in few steps.
  result.journal.reserve(month.bookings.size() * 240);
  record = month.firstRecord;
  for (const books::JournalRecord& b : month.bookings) {
    exporter.append(result.journal, b, record++);
  }
  return result;
}

}  // namespace books
