#include "books/exact_decimal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <string_view>

namespace {

struct NetCase {
  double gross, vat;
  const char* net;
};

TEST(ExactNet, DifferenceOfTheShortestDecimalForms) {
  const NetCase cases[] = {
      {12.345, 2.06, "10.285"},
      {119.99, 20, "99.99"},
      {-100, -9.09, "-90.91"},
      {0.1 + 0.2, 0, "0.30000000000000004"},
      {0, 0, "0"},
      {0.05, 0.05, "0"},
      {5, 9.09, "-4.09"},
      {1e20, 0.01, "99999999999999999999.99"},
      {0.001, 0.01, "-0.009"},
      {-7.5, 1.23, "-8.73"},
  };
  for (const NetCase& c : cases) {
    SCOPED_TRACE(c.net);
    EXPECT_EQ(c.net, books::exactNet(c.gross, c.vat));
  }
  EXPECT_EQ("12.345", books::exactAmount(12.345));
  EXPECT_EQ("0.0000001", books::exactAmount(1e-7));
  EXPECT_EQ("-0.05", books::exactAmount(-0.05));
  EXPECT_EQ("0", books::exactAmount(-0.0));
}

// The exact decimal difference of two to_chars texts, for the test below:
// digits as one 128-bit number, which holds what the values there need.
struct TextDecimal {
  __int128 units = 0;
  int decimals = 0;
};

TextDecimal parseText(std::string_view text) {
  TextDecimal d;
  bool negative = text[0] == '-';
  if (negative) text.remove_prefix(1);
  bool fraction = false;
  for (char c : text) {
    if (c == '.') {
      fraction = true;
      continue;
    }
    d.units = d.units * 10 + (c - '0');
    if (fraction) ++d.decimals;
  }
  if (negative) d.units = -d.units;
  return d;
}

std::string referenceNet(std::string_view gross, std::string_view vat) {
  TextDecimal a = parseText(gross), b = parseText(vat);
  for (; a.decimals < b.decimals; ++a.decimals) a.units *= 10;
  for (; b.decimals < a.decimals; ++b.decimals) b.units *= 10;
  __int128 units = a.units - b.units;
  int decimals = a.decimals;
  while (decimals > 0 && units % 10 == 0) units /= 10, --decimals;
  bool negative = units < 0;
  std::string digits;
  for (__int128 u = negative ? -units : units; u > 0; u /= 10) {
    digits.insert(digits.begin(), static_cast<char>('0' + u % 10));
  }
  if (digits.size() <= static_cast<std::size_t>(decimals)) {
    digits.insert(0, decimals - digits.size() + 1, '0');
  }
  if (decimals > 0) digits.insert(digits.size() - decimals, ".");
  return (negative ? "-" : "") + digits;
}

std::string fixedText(double value) {
  char buffer[400];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer,
                                           value, std::chars_format::fixed)
                                 .ptr);
}

// Amounts of few decimals take a way that skips printing the double; it
// must give the digits the printed form gives, at its edges too: values
// one step of the double beside a short decimal, near 2^48 / 10^k, near
// powers of ten, and doubles of no short decimal form.
TEST(ExactNet, QuickDigitsAreThoseOfThePrintedDouble) {
  std::mt19937_64 random(5);
  auto someValue = [&]() -> double {
    int k = static_cast<int>(random() % 13);
    double scale = std::pow(10.0, k);
    switch (random() % 6) {
      case 0:  // a short decimal, up to beyond the quick way's limit
        return static_cast<double>(
                   static_cast<long long>(random() >> (random() % 51 + 13))) /
               scale;
      case 1:  // cents
        return static_cast<double>(static_cast<long long>(random() % 2000000) -
                                   1000000) /
               100;
      case 2: {  // beside a short decimal
        double v = static_cast<double>(random() % 100000000) / scale;
        return std::nextafter(v, random() % 2 ? 1e300 : -1e300);
      }
      case 3: {  // around the limit of the quick way
        double v = std::round(281474976710656.0 +
                              static_cast<double>(random() % 64) - 32) /
                   scale;
        return random() % 2 ? v : std::nextafter(v, 0.0);
      }
      case 4: {  // near a power of ten
        double v = std::pow(10.0, static_cast<int>(random() % 20) - 6);
        for (int steps = static_cast<int>(random() % 3); steps > 0; --steps) {
          v = std::nextafter(v, random() % 2 ? 1e300 : 0.0);
        }
        return v;
      }
      default:  // any double of a magnitude from 2^-20 to 2^40
        return std::ldexp(
            static_cast<double>(random() >> 11) / 9007199254740992.0,
            static_cast<int>(random() % 60) - 20);
    }
  };
  for (int i = 0; i < 50000; ++i) {
    double gross = someValue() * (random() % 4 == 0 ? -1 : 1);
    double vat = random() % 8 == 0 ? gross : someValue();
    std::string grossText = gross == 0 ? "0" : fixedText(gross);
    std::string vatText = vat == 0 ? "0" : fixedText(vat);
    ASSERT_EQ(grossText, books::exactAmount(gross)) << i;
    // The reference holds 37 digits.
    if (grossText.size() + vatText.size() > 37) continue;
    ASSERT_EQ(referenceNet(grossText, vatText), books::exactNet(gross, vat))
        << grossText << " - " << vatText;
  }
}

TEST(ExactNet, HugeAmountsBalanceTheirPrintedForms) {
  // From 2^53 on a double prints as the whole number it is, which is longer
  // than its shortest digits; the net once came from the shorter digits,
  // two units off, and the transaction did not balance.
  EXPECT_EQ("22352123205179512", books::exactAmount(22352123205179512.0));
  EXPECT_EQ("22352120390429744.89365",
            books::exactNet(22352123205179512.0, 2814749767.10635));
}

// --- sums -----------------------------------------------------------------

books::ExactSum sumOf(std::initializer_list<double> amounts) {
  books::ExactSum sum;
  for (double amount : amounts) sum += books::ExactAmount(amount);
  return sum;
}

// The shortest text that reads back as `value`, as a spreadsheet keeps it.
std::string shortest(double value) {
  char buffer[64];
  return std::string(buffer,
                     std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

struct SumCase {
  std::initializer_list<double> amounts;
  const char* exact;
  const char* cents;
};

TEST(ExactSum, AddsTheDecimalFormsAndRoundsHalfCentsAwayFromZero) {
  const SumCase cases[] = {
      {{0.1, 0.2}, "0.3", "0.3"},
      {{}, "0", "0"},
      {{12.345}, "12.345", "12.35"},
      {{-12.345}, "-12.345", "-12.35"},
      {{0.004999}, "0.004999", "0"},
      {{-0.005}, "-0.005", "-0.01"},
      {{100, -99.995}, "0.005", "0.01"},
      {{1e20, 0.01}, "100000000000000000000.01", "1e+20"},
      {{1e-15, 1}, "1.000000000000001", "1"},
      {{0.125, 0.125, -0.25}, "0", "0"},
      // Beyond the 128-bit units; from 2^53 on a double is the whole
      // number it prints as.
      {{1e30, 1e30, 0.01}, "2000000000000000039769249677312.01", "2e+30"},
  };
  for (const SumCase& c : cases) {
    SCOPED_TRACE(c.exact);
    books::ExactSum sum = sumOf(c.amounts);
    EXPECT_EQ(c.exact, sum.text());
    EXPECT_EQ(c.cents, shortest(sum.cents()));
  }
}

// Cents summed as doubles drift (79535.52000000002); the exact sum of the
// same amounts is its whole cents, and it is the same whether it was kept
// in 128 bits or in digits all along.
TEST(ExactSum, ManyCentAmountsSumToTheirWholeCents) {
  std::mt19937_64 random(7);
  books::ExactSum sum, wide(1e-15);
  long long cents = 0;
  double drifting = 0;
  for (int i = 0; i < 20000; ++i) {
    long long amount = static_cast<long long>(random() % 500000) - 100000;
    cents += amount;
    double value = static_cast<double>(amount) / 100;
    drifting += value;
    sum += books::ExactAmount(value);
    wide += books::ExactAmount(value);
    if (i % 1000 == 0) {
      ASSERT_EQ(static_cast<double>(cents) / 100, sum.cents()) << i;
    }
  }
  wide -= books::ExactAmount(1e-15);
  EXPECT_EQ(sum, wide);
  EXPECT_EQ(sum.text(), wide.text());
  EXPECT_EQ(static_cast<double>(cents) / 100, sum.cents());
  EXPECT_NE(drifting, sum.cents()) << "the doubles did not drift here";
  books::ExactSum both = sum + wide - sum;
  EXPECT_EQ(wide, both);
}

}  // namespace
