/*
 * Pins how numbers become text and text becomes numbers: the plain form, the output item, the
 * picture with a fixed width, and the leading number read from a text. The tables pair an input
 * with its exact expected text, blanks included, since the position of the sign is part of the
 * format. Plain text and numberValue are also run against each other, so a change to one form has
 * to keep the other able to read it.
 */
#include "console/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
using console::fixedText;
using console::formatPicture;
using console::numberItem;
using console::numberText;
using console::numberTextSingle;
using console::numberValue;

struct TextCase {
  double value;
  const char* text;
};

TEST(NumberText, PlainForm) {
  // A blank stands where a minus would, and no zero precedes the point. At most 16 significant
  // digits are kept, which turns 0.30000000000000004 into .3 and 1e16 + 2 into 1 followed by 16
  // zeros. Negative zero and NaN both print as 0.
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
  // The float nearest to -1234567.8 has more than seven digits, so the text is rounded to a whole
  // number.
  EXPECT_EQ("-1234568", numberTextSingle(-1234567.8f));
  EXPECT_EQ(" 16", numberTextSingle(16.0f));
}

TEST(NumberText, OutputItemEndsInOneBlank) {
  EXPECT_EQ(" 5 ", numberItem(5));
  EXPECT_EQ("-.05 ", numberItem(-0.05));
}

struct ValueCase {
  const char* text;
  double value;
};

TEST(NumberValue, LeadingNumberOfTheText) {
  // Reading skips leading blanks, takes a sign, digits and one point, and stops at the first
  // character that does not fit. So a comma ends the number, "1e5" is 1 because exponents are not
  // read, and a tab is not skipped as a blank is.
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
    // 0.1 + 0.2 comes back as 0.3, one step away in the last bit, which EXPECT_DOUBLE_EQ
    // tolerates.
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

TEST(FormatPicture, RoundsAlignsAndOverflows) {
  // Halves round away from zero on the decimal digits: 2.675 gives 2.68 although its double lies
  // slightly below. The width is judged after rounding, so 99999999.995 becomes 100000000.00, no
  // longer fits and is written in full behind a percent sign. A minus uses up one position, and
  // -0.004 loses its sign because it rounds to zero. Characters after the picture's number field
  // are copied.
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
  // Rounding may carry into a new digit: 9.96 becomes 10.0. No width is applied here, so nothing
  // is padded.
  EXPECT_EQ("10.0", fixedText(9.96, 1));
}

}  // namespace
