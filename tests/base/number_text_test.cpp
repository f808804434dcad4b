/*
 * Checks the conversions between doubles and text in both directions: number to plain, picture or
 * fixed-decimal text, and text back to number. Tables of worked cases pin the exact forms and the
 * fallbacks for odd input. Two random tests then compare with a slower way, std::from_chars for
 * reading and referenceFixed for rounding. Their generators have fixed seeds, so each run meets
 * the same values and a failure can be repeated.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>

namespace {
using base::fixedText;
using base::formatPicture;
using base::numberItem;
using base::numberText;
using base::numberTextSingle;
using base::numberValue;

struct TextCase {
  double value;
  const char* text;
};

// The first place belongs to the sign, a blank or a minus, and a value below one has no zero
// before its point. Sixteen significant digits are kept: 12345678901234567 prints as
// 12345678901234570. Negative zero and NaN both print as a plain 0.
TEST(NumberText, PlainForm) {
  const TextCase cases[] = {
      {0, " 0"},
      {5, " 5"},
      {-5, "-5"},
      {100, " 100"},
      {1234.5, " 1234.5"},
      {0.5, " .5"},
      {-0.05, "-.05"},
      {-0.0, " 0"},
      {12345678.9, " 12345678.9"},
      {1e20, " 100000000000000000000"},
      {1.5e-5, " .000015"},
      // IEEE doubles: the shortest digits that read back, so no binary
      // noise where the old runtime showed none.
      {0.07, " .07"},
      {99.93, " 99.93"},
      {-99.93, "-99.93"},
      {0.1 + 0.2, " .3"},
      {1.0 / 3, " .3333333333333333"},
      {2.0 / 3, " .6666666666666666"},
      {100.0 / 3, " 33.33333333333334"},
      {1e16 + 2, " 10000000000000000"},
      {12345678901234567.0, " 12345678901234570"},
      {1.7e38, " 170000000000000000000000000000000000000"},
      {std::numeric_limits<double>::quiet_NaN(), " 0"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, numberText(c.value));
  }
}

TEST(NumberText, SinglePrecisionKeepsSevenDigits) {
  EXPECT_EQ(" .1", numberTextSingle(0.1f));
  EXPECT_EQ(" .3333333", numberTextSingle(1.0f / 3));
  // The float nearest to this is -1234567.75; seven digits leave no room for the fraction, so it
  // rounds to -1234568.
  EXPECT_EQ("-1234568", numberTextSingle(-1234567.8f));
  EXPECT_EQ(" 16", numberTextSingle(16.0f));
}

// The change log's amounts: read back by another program, so exact, and
// without the exponent the shortest form would take for 1000000.
TEST(ShortestDecimal, ReadsBackExactlyAndNeverWithAnExponent) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {1000.5, "1000.5"},
      {-3.25, "-3.25"},
      {0.1, "0.1"},
      {1e6, "1000000"},
      {1234.56, "1234.56"},
      {1e-7, "0.0000001"},
      {1e21, "1000000000000000000000"},
      {0.1 + 0.2, "0.30000000000000004"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    const std::string written = base::shortestDecimal(value);
    EXPECT_EQ(text, written);
    // from_chars leaves its target alone when it fails, so starting at 1 keeps an unread text from
    // passing for the zero cases.
    double back = 1;
    std::from_chars(written.data(), written.data() + written.size(), back);
    // -0.0 compares equal to 0, so only the sign bit shows whether the minus survived.
    EXPECT_EQ(std::signbit(value), std::signbit(back));
    EXPECT_DOUBLE_EQ(value, back);
  }
  const double tiny = std::numeric_limits<double>::denorm_min();
  const std::string written = base::shortestDecimal(tiny);
  double back = 0;
  std::from_chars(written.data(), written.data() + written.size(), back);
  // EXPECT_DOUBLE_EQ would allow four ulps, and zero lies just one ulp from the smallest denormal,
  // so a text cut down to 0 would pass it.
  EXPECT_EQ(tiny, back);
}

TEST(NumberText, OutputItemEndsInOneBlank) {
  EXPECT_EQ(" 5 ", numberItem(5));
  EXPECT_EQ("-.05 ", numberItem(-0.05));
}

struct ValueCase {
  const char* text;
  double value;
};

// Leading blanks are skipped but a tab is not, and reading stops at the first character that
// cannot continue the number: a comma, a second point, an exponent letter. With no digit read the
// result is 0.
TEST(NumberValue, LeadingNumberOfTheText) {
  const ValueCase cases[] = {
      {"", 0},
      {" 7", 7},
      {"3abc", 3},
      {"abc", 0},
      {"1.5", 1.5},
      {"-2", -2},
      {"12", 12},
      {"+4", 4},
      {"  -.5", -0.5},
      {".25x", 0.25},
      {"1.5.3", 1.5},
      {"12,50", 12},
      {"1 2", 1},
      {"-", 0},
      {".", 0},
      {"0.07", 0.07},
      {"99.93", 99.93},
      {"007", 7},
      {"1e5", 1},
      {"\t3", 0},
      {"123456789.123456789", 123456789.123456789},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(c.value, numberValue(c.text));
  }
}

TEST(NumberValue, ReadsBackEveryPlainText) {
  for (double v : {0.07, 99.93, -1234.56, 1.0 / 3, 1e20, 0.1 + 0.2}) {
    SCOPED_TRACE(v);
    // The few ulps of tolerance are needed: 0.1 + 0.2 prints as .3 in sixteen digits, which reads
    // back one ulp lower.
    EXPECT_DOUBLE_EQ(v, numberValue(numberText(v)));
  }
}

TEST(NumberValue, DigitsBeyondTheDoubleRangeStayFinite) {
  EXPECT_EQ(0, numberValue("." + std::string(400, '0') + "1"));
  // The old runtime stopped with an overflow; an infinity here would make
  // every sum it enters NaN.
  EXPECT_EQ(std::numeric_limits<double>::max(),
            numberValue(std::string(400, '9')));
  EXPECT_EQ(-std::numeric_limits<double>::max(),
            numberValue("-" + std::string(400, '9')));
}

struct PictureCase {
  double value;
  const char* picture;
  const char* text;
};

// Rounding comes before the fit is judged: 99999999.995 becomes 100000000.00, whose nine digits
// exceed the eight places, so % and the full number are printed. A minus uses up a place, so -99
// fits ### and -100 does not. Text after the places is copied through, and a value rounded to zero
// loses its sign.
TEST(FormatPicture, RoundsAlignsAndOverflows) {
  const PictureCase cases[] = {
      {0, "########.##", "       0.00"},
      {0.5, "########.##", "       0.50"},
      {-0.5, "########.##", "      -0.50"},
      {1234.5, "########.##", "    1234.50"},
      {-12.3, "########.##", "     -12.30"},
      {0.125, "########.##", "       0.13"},
      {-0.125, "########.##", "      -0.13"},
      {2.675, "########.##", "       2.68"},
      {0.07, "########.##", "       0.07"},
      {99.93, "########.##", "      99.93"},
      {0.1 + 0.2, "########.##", "       0.30"},
      {1.0 / 3, "########.##", "       0.33"},
      {-0.004, "########.##", "       0.00"},
      {99999999.994, "########.##", "99999999.99"},
      {99999999.995, "########.##", "%100000000.00"},
      {-1234567.89, "########.##", "-1234567.89"},
      {-12345678.9, "########.##", "%-12345678.90"},
      {1.7e38, "########.##", "%170000000000000000000000000000000000000.00"},
      {-1.7e38, "########.##", "%-170000000000000000000000000000000000000.00"},
      {12.5, "########.## ", "      12.50 "},
      {12.5, "########.## )", "      12.50 )"},
      {7, "###", "  7"},
      {999, "###", "999"},
      {1000, "###", "%1000"},
      {-99, "###", "-99"},
      {-100, "###", "%-100"},
      {2.5, "###", "  3"},
      {16, "####", "  16"},
      {12345, "####", "%12345"},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + c.text);
    EXPECT_EQ(c.text, formatPicture(c.value, c.picture));
  }
}

TEST(FixedText, DecimalsAsTheyAreRounded) {
  EXPECT_EQ("-12.30", fixedText(-12.3, 2));
  EXPECT_EQ("0.50", fixedText(0.5, 2));
  EXPECT_EQ("1234", fixedText(1234.4, 0));
  EXPECT_EQ("10.0", fixedText(9.96, 1));
}

// The quick ways for short digit strings and small amounts must give what
// the general ones give; random texts and values near every rounding edge.
TEST(NumberValue, ShortTextsReadAsTheirCorrectlyRoundedDouble) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    int digits = 1 + static_cast<int>(random() % 18);
    std::string text;
    for (int k = 0; k < digits; ++k) {
      text += static_cast<char>('0' + random() % 10);
    }
    text.insert(random() % (text.size() + 1), ".");
    // Zeros at both ends put a digit on each side of the point without changing the value: .12
    // becomes 0.120 and 12. becomes 012.0.
    std::string normal = "0" + text + "0";
    double expected = 0;
    std::from_chars(normal.data(), normal.data() + normal.size(), expected,
                    std::chars_format::fixed);
    SCOPED_TRACE(text);
    EXPECT_EQ(expected, numberValue(text));
    EXPECT_EQ(-expected, numberValue("-" + text));
  }
}

// Half away from zero on the shortest decimal form, done on the digits.
std::string referenceFixed(double value, int decimals) {
  char buffer[400];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                            std::chars_format::fixed)
                  .ptr;
  std::string text(buffer, end);
  std::size_t point = text.find('.');
  std::string integer = text.substr(0, point);
  std::string fraction =
      point == std::string::npos ? "" : text.substr(point + 1);
  // One digit more than asked is kept to decide the rounding; longer fractions are cut and shorter
  // ones padded. For 2.675 at two decimals the fraction stays 675, and its last 5 rounds 267 up to
  // 268.
  fraction.resize(static_cast<std::size_t>(decimals) + 1, '0');
  bool up = fraction.back() >= '5';
  std::string digits = integer + fraction.substr(0, decimals);
  // The carry runs leftwards while it meets nines. 9.96 at one decimal gives the digits 99, which
  // turn to 00 with up still set, so a 1 goes in front and 100 splits into 10 and 0.
  for (std::size_t k = digits.size(); up && k-- > 0;) {
    up = digits[k] == '9';
    digits[k] = up ? '0' : static_cast<char>(digits[k] + 1);
  }
  if (up) digits.insert(digits.begin(), '1');
  std::string whole = digits.substr(0, digits.size() - decimals);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  std::string out = whole;
  if (decimals > 0) out += "." + digits.substr(digits.size() - decimals);
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  return (value < 0 && !zero ? "-" : "") + out;
}

// The cast to signed has to come before the subtraction, or amounts below the middle would wrap
// round to huge ones. Shifting by 11 leaves 53 bits, which a double holds exactly.
TEST(FixedText, AgreesWithRoundingTheShortestDecimalForm) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 20000; ++i) {
    // Thousandths hit the half cents; the raw doubles everything else.
    double value = i % 2 == 0
                       ? static_cast<double>(
                             static_cast<long long>(random() % 20000000000ULL) -
                             10000000000LL) /
                             1000
                       : std::ldexp(static_cast<double>(random() >> 11),
                                    static_cast<int>(random() % 40) - 60);
    for (int decimals = 0; decimals <= 2; ++decimals) {
      SCOPED_TRACE(std::to_string(value) + " " + std::to_string(decimals));
      EXPECT_EQ(referenceFixed(value, decimals), fixedText(value, decimals));
    }
  }
}

}  // namespace

// The whole text has to be the number: a blank, a plus, a point or a letter refuses it, as does a
// value outside the limits or too large for the type.
TEST(WholeNumber, OnlyDigitsWithinTheRangeAreANumber) {
  struct Case {
    const char* text;
    std::optional<long> value;
  };
  const Case cases[] = {
      {"12", 12},
      {"1", 1},
      {"9999", 9999},
      {"-3", std::nullopt},
      {"0", std::nullopt},
      {"10000", std::nullopt},
      {"", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"+12", std::nullopt},
      {"12a", std::nullopt},
      {"1.5", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value, base::wholeNumber(c.text, 1, 9999)) << c.text;
  }
  // A minus is accepted when the limits reach below zero; in the table -3 failed only because it
  // lies under 1.
  EXPECT_EQ(-3, base::wholeNumber("-3", -5, 5));
}
