#include "books/exact_decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "base/number_text.h"

namespace books {
namespace {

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
  // Cents first, as most amounts are: one of fewer decimals passes there
  // too (its n ends in zeros, taken off below), so one that fails has
  // more. Only where cents reach the limit do fewer decimals need a try
  // of their own.
  int first = magnitude * kPowersOfTen[2] < kQuickLimit ? 2 : 0;
  for (int k = first; k <= kScaledDecimals; ++k) {
    double product = magnitude * kPowersOfTen[k];
    if (!(product < kQuickLimit)) return false;
    // The whole number nearest the product, which lies within 1/32 of
    // it, without a call to round(); the quotient below decides.
    auto n = static_cast<double>(static_cast<long long>(product + 0.5));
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

// The digits of a 128-bit number of units of 10^-decimals as a Decimal.
Decimal decimalOfUnits(__int128 units, int decimals) {
  Decimal d;
  d.negative = units < 0;
  auto magnitude = static_cast<unsigned __int128>(d.negative ? -units : units);
  for (; magnitude > 0; magnitude /= 10) {
    d.digits.insert(d.digits.begin(), static_cast<char>('0' + magnitude % 10));
  }
  d.exponent = -decimals;
  while (!d.digits.empty() && d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exponent;
  }
  if (d.digits.empty()) d = Decimal{};
  return d;
}

// `d` rounded to two decimals, a half away from zero.
Decimal roundedToCents(Decimal d) {
  if (d.exponent >= -2) return d;
  auto dropped = static_cast<std::size_t>(-2 - d.exponent);
  // At least one digit stays before the first one dropped.
  if (d.digits.size() <= dropped) {
    d.digits.insert(0, dropped + 1 - d.digits.size(), '0');
  }
  std::size_t kept = d.digits.size() - dropped;
  bool up = d.digits[kept] >= '5';
  d.digits = d.digits.substr(0, kept);
  d.exponent = -2;
  if (up) {
    std::string one(d.digits.size(), '0');
    one.back() = '1';
    d.digits = addDigits(d.digits, one, false);
  }
  d.digits.erase(0, std::min(d.digits.find_first_not_of('0'), d.digits.size()));
  while (!d.digits.empty() && d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exponent;
  }
  if (d.digits.empty()) d = Decimal{};
  return d;
}

constexpr __int128 kPowersOfTen128[] = {
    1,       10,        100,        1'000,       10'000,
    100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};
// Sums below this stay in 128 bits with room for any two of them added.
constexpr __int128 kNarrowLimit = static_cast<__int128>(1) << 120;
// Below 2^53 a whole number of cents is a double exactly, and its quotient
// by 100 is then the double nearest the amount.
constexpr __int128 kExactCents = static_cast<__int128>(1) << 53;

bool narrow(__int128 units) {
  return units < kNarrowLimit && units > -kNarrowLimit;
}

}  // namespace

ExactAmount::ExactAmount(double value) : value_(value) {
  ScaledAmount s = scaled(value);
  scaled_ = s.exact;
  units_ = s.units;
  decimals_ = s.decimals;
}

std::string ExactAmount::text() const {
  if (scaled_) return scaledText(units_, decimals_);
  if (value_ == 0 || !std::isfinite(value_)) return "0";
  return base::shortestDecimal(value_);
}

std::string ExactAmount::minus(const ExactAmount& other) const {
  if (scaled_ && other.scaled_) {
    ScaledAmount a{true, units_, decimals_};
    ScaledAmount b{true, other.units_, other.decimals_};
    int decimals = std::max(a.decimals, b.decimals);
    if (align(a, decimals) && align(b, decimals)) {
      return scaledText(a.units - b.units, decimals);
    }
  }
  return plainText(difference(toDecimal(value_), toDecimal(other.value_)));
}

void ExactSum::widen() {
  if (wide_) return;
  Decimal d = decimalOfUnits(units_, kDecimals);
  negative_ = d.negative;
  digits_ = std::move(d.digits);
  exponent_ = d.exponent;
  units_ = 0;
  wide_ = true;
}

void ExactSum::addWide(const ExactSum& other, bool subtract) {
  widen();
  ExactSum b = other;
  b.widen();
  // difference() takes a - b; a sum is the difference to -b.
  Decimal sum = difference({negative_, digits_, exponent_},
                           {b.negative_ == subtract, b.digits_, b.exponent_});
  negative_ = sum.negative;
  digits_ = std::move(sum.digits);
  exponent_ = sum.exponent;
}

void ExactSum::addAmount(const ExactAmount& amount, bool subtract) {
  if (amount.scaled_ && !wide_ && narrow(units_)) {
    // |units| < 10^17 × 10^9, far inside the room narrow() leaves.
    __int128 units = static_cast<__int128>(amount.units_) *
                     kPowersOfTen128[kDecimals - amount.decimals_];
    units_ += subtract ? -units : units;
    return;
  }
  Decimal d = amount.scaled_ ? decimalOfUnits(amount.units_, amount.decimals_)
                             : toDecimal(amount.value_);
  ExactSum term;
  term.wide_ = true;
  term.negative_ = d.negative;
  term.digits_ = std::move(d.digits);
  term.exponent_ = d.exponent;
  addWide(term, subtract);
}

ExactSum& ExactSum::operator+=(const ExactAmount& amount) {
  addAmount(amount, false);
  return *this;
}

ExactSum& ExactSum::operator-=(const ExactAmount& amount) {
  addAmount(amount, true);
  return *this;
}

void ExactSum::addSum(const ExactSum& other, bool subtract) {
  if (!wide_ && !other.wide_ && narrow(units_) && narrow(other.units_)) {
    units_ += subtract ? -other.units_ : other.units_;
  } else {
    addWide(other, subtract);
  }
}

ExactSum& ExactSum::operator+=(const ExactSum& other) {
  addSum(other, false);
  return *this;
}

ExactSum& ExactSum::operator-=(const ExactSum& other) {
  addSum(other, true);
  return *this;
}

bool ExactSum::operator==(const ExactSum& other) const {
  if (!wide_ && !other.wide_) return units_ == other.units_;
  return text() == other.text();
}

double ExactSum::cents() const {
  if (!wide_) {
    constexpr __int128 kPerCent = kPowersOfTen128[kDecimals - 2];
    __int128 cents = units_ / kPerCent;
    __int128 rest = units_ % kPerCent;
    // Halves away from zero: the rest has the sign of the sum.
    if (rest >= kPerCent / 2) ++cents;
    if (rest <= -kPerCent / 2) --cents;
    if (cents < kExactCents && cents > -kExactCents) {
      return static_cast<double>(cents) / 100;
    }
  }
  ExactSum whole = *this;
  whole.widen();
  std::string text = plainText(
      roundedToCents({whole.negative_, whole.digits_, whole.exponent_}));
  return std::strtod(text.c_str(), nullptr);
}

std::string ExactSum::text() const {
  if (!wide_) return plainText(decimalOfUnits(units_, kDecimals));
  return plainText({negative_, digits_, exponent_});
}

std::string exactAmount(double value) { return ExactAmount(value).text(); }

std::string exactNet(double gross, double vat) {
  return ExactAmount(gross).minus(ExactAmount(vat));
}

}  // namespace books
