#include "base/format_amount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <string>

#include "base/number_text.h"

namespace {

struct AmountCase {
  double amount;
  const char *text;
};

void PrintTo(const AmountCase &c, std::ostream *os) {
  *os << c.amount << " -> " << c.text;
}

class FormatAmountTest : public testing::TestWithParam<AmountCase> {};

TEST_P(FormatAmountTest, GermanPrintedFormAndItsLength) {
  base::AmountText result = base::formatAmount(GetParam().amount);
  EXPECT_EQ(GetParam().text, result.text);
  EXPECT_EQ(static_cast<int>(std::string(GetParam().text).size()),
            result.length);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, FormatAmountTest,
    testing::Values(AmountCase{0, "0,--"}, AmountCase{0.05, "0,05"},
                    AmountCase{0.45, "0,45"}, AmountCase{5, "5,--"},
                    AmountCase{12.3, "12,30"}, AmountCase{999.99, "999,99"},
                    AmountCase{1000, "1.000,--"},
                    AmountCase{1234.56, "1.234,56"},
                    AmountCase{123456.78, "123.456,78"},
                    AmountCase{1234567.89, "1.234.567,89"},
                    AmountCase{-1234.5, "-1.234,50"},
                    AmountCase{-0.45, "-0,45"}, AmountCase{2.004, "2,--"}));

// Group dots, leading zeros of small amounts and the sign are where
// hand-written formatters usually slip.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, FormatAmountTest,
    testing::Values(AmountCase{0.01, "0,01"}, AmountCase{0.10, "0,10"},
                    AmountCase{1.00, "1,--"}, AmountCase{99.99, "99,99"},
                    AmountCase{100.00, "100,--"},
                    AmountCase{100000.00, "100.000,--"},
                    AmountCase{999999.99, "999.999,99"},
                    AmountCase{1000000, "1.000.000,--"},
                    AmountCase{12345678901.5, "12.345.678.901,50"},
                    AmountCase{1e17, "100.000.000.000.000.000,--"},
                    AmountCase{-1.00, "-1,--"}, AmountCase{-1000, "-1.000,--"},
                    AmountCase{-0.05, "-0,05"}, AmountCase{-99.99, "-99,99"},
                    AmountCase{-100000, "-100.000,--"}));

// Rounding is half up on amount × 100, done once; a negative amount that
// rounds to no cents has no sign left.
INSTANTIATE_TEST_SUITE_P(
    Rounding, FormatAmountTest,
    testing::Values(AmountCase{12.344, "12,34"}, AmountCase{12.346, "12,35"},
                    AmountCase{-12.344, "-12,34"},
                    AmountCase{-12.346, "-12,35"}, AmountCase{0.004, "0,--"},
                    AmountCase{0.006, "0,01"}, AmountCase{-0.004, "0,--"},
                    AmountCase{-0.006, "-0,01"}, AmountCase{0.1 + 0.2, "0,30"},
                    AmountCase{0.995, "1,--"}, AmountCase{99.995, "100,--"},
                    AmountCase{-0.995, "-0,99"}));

TEST(FormatAmount, RoundsTheSixteenDigitNumberTextNotTheRawDouble) {
  // The double just below 0.125 reads back from its 16-digit text as
  // 0.125, which rounds up to 13 cents; the raw value would give 12.
  EXPECT_EQ("0,13", base::formatAmount(0.12499999999999999).text);
}

// The printed amount shows the cents of its 16-digit number text rounded
// half up, worked out here the slow way, digit for digit.
void expectCentsOfTheNumberText(double amount) {
  double cents =
      std::floor(base::numberValue(base::numberText(amount)) * 100 + 0.5);
  std::string text = base::formatAmount(amount).text;
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
    if (c == '-' && !digits.empty()) digits += "0";  // ",--"
  }
  SCOPED_TRACE(testing::Message()
               << std::setprecision(17) << amount << " -> " << text);
  EXPECT_EQ(static_cast<long long>(std::fabs(cents)), std::stoll(digits));
  EXPECT_EQ(cents < 0, text[0] == '-');
}

// Amounts below ten million skip the 16-digit text unless they lie near
// half a cent; the result must be what the text gives every time.
TEST(FormatAmount, QuickRoundingGivesWhatTheNumberTextGives) {
  std::mt19937_64 random(5);
  for (int i = 0; i < 20000; ++i) {
    double amount =
        i % 2 == 0
            ? static_cast<double>(
                  static_cast<long long>(random() % 2000000000) - 1000000000) /
                  1000
            : std::ldexp(static_cast<double>(random() >> 11),
                         static_cast<int>(random() % 30) - 50);
    expectCentsOfTheNumberText(amount);
  }
}

// The random amounts hardly ever land within a hair of half a cent, where
// the quick rounding must hand over to the number text. A few ulps from
// x.xx5 an amount needs 17 digits, and its 16-digit text may lie on the
// other side of the half cent than the double itself.
TEST(FormatAmount, AmountsAHairFromHalfACentRoundAsTheirNumberText) {
  const double halves[] = {
      0.005, 0.015, 0.125, 1.005, 2.675, 1234.565, 1234567.125, 9999999.995,
      // Past ten million the number text always decides.
      10000000.005, 1234567890.125, 12345678901234.565, 99999999999999.995};
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  for (double half : halves) {
    for (double amount : {half, -half}) {
      double below = amount;
      double above = amount;
      for (int ulps = 0; ulps <= 3; ++ulps) {
        expectCentsOfTheNumberText(below);
        expectCentsOfTheNumberText(above);
        below = std::nextafter(below, -kInfinity);
        above = std::nextafter(above, kInfinity);
      }
    }
  }
  // 1234567.1249999998 reads as 1234567.125000000 and rounds up, though
  // the double itself lies below the half cent.
  EXPECT_EQ("1.234.567,13", base::formatAmount(1234567.1249999998).text);
}

}  // namespace
